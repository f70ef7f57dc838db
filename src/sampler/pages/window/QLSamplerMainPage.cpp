/*
 * Keeps one maker in a function-local static, built on first use, so that setMaker can run even
 * during another file's static initialisation. A later setMaker replaces the earlier maker.
 */
#include "sampler/pages/window/QLSamplerMainPage.h"

namespace
{
    QLSamplerMainPage::Maker& samplerMainPageMaker()
    {
        static QLSamplerMainPage::Maker maker;
        return maker;
    }
}

void QLSamplerMainPage::setMaker (Maker maker)
{
    samplerMainPageMaker() = std::move (maker);
}

std::unique_ptr<QLSamplerMainPage> QLSamplerMainPage::make (QLSamplerAudioProcessor& engine)
{
    if (auto& maker = samplerMainPageMaker())
        return maker (engine);
    return {};
}

bool QLSamplerMainPage::hasMaker()
{
    return samplerMainPageMaker() != nullptr;
}
