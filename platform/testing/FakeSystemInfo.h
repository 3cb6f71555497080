// FakeSystemInfo: fixed version and free figures for tests of the About text.
#pragma once

#include "platform/SystemInfo.h"

namespace tollmark {

class FakeSystemInfo : public SystemInfo
{
public:
    std::uint32_t version = (0x0616u << 16) | 0x0A03u; // DOS 6.22, Windows 3.10
    std::uint32_t freeSpace = 2048u * 1024u;
    int freeResources = 78;

    std::uint32_t GetVersion() override { return version; }
    std::uint32_t GetFreeSpace(unsigned) override { return freeSpace; }
    int GetFreeSystemResources(unsigned) override { return freeResources; }
};

} // namespace tollmark
