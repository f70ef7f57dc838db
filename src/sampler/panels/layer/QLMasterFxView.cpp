#include "sampler/panels/layer/QLMasterFxView.h"

QLMasterFxView::QLMasterFxView()
{
    setComponentID ("masterfx");
}

QLMasterFxView::~QLMasterFxView() = default;
