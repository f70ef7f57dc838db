#pragma once

// The definitions of the identifiers of QLSkiHost.h: include this in exactly one source file of
// each binary that uses the interfaces (the SKI module, a stand-in host).

#include "platform/ski/QLSkiHost.h"

namespace qlski
{
DEF_CLASS_IID (IHostPath)
DEF_CLASS_IID (IMedium)
DEF_CLASS_IID (IStreamState)
DEF_CLASS_IID (IAudioStream)
DEF_CLASS_IID (IAudioClip)
DEF_CLASS_IID (IMediaPool)
DEF_CLASS_IID (INode)
DEF_CLASS_IID (IFolderQuery)
DEF_CLASS_IID (IProject)
DEF_CLASS_IID (IProjectNotification)
DEF_CLASS_IID (IProjectAccess)
DEF_CLASS_IID (IHostFactory)
DEF_CLASS_IID (IHostContext2)
DEF_CLASS_IID (IPositionSource)
DEF_CLASS_IID (IEventEditor)
DEF_CLASS_IID (IEditCommand)
}
