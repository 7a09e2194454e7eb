#include "driver/linux/reportlayout.h"

namespace {

constexpr uint16_t kGenericDesktop = 0x01;
constexpr uint16_t kConsumerPage = 0x0C;
constexpr uint16_t kMouseUsage = 0x02;
constexpr uint16_t kConsumerControl = 0x01;
constexpr uint16_t kSystemControl = 0x80;
constexpr uint16_t kVendorPages = 0xFF00; // 0xFF00..0xFFFF make no input events

// Push/pop of global items nest only a few levels in real descriptors; a
// deeper stack is a broken descriptor.
constexpr int kMaxPushDepth = 8;

} // namespace

ReportLayout ReportLayout::parse(const uint8_t *d, size_t length)
{
    ReportLayout layout;
    layout.m_known = true;
    uint16_t usagePage = 0;
    uint16_t pageStack[kMaxPushDepth];
    int pushDepth = 0;
    uint32_t firstUsage = 0;
    bool haveUsage = false;
    int depth = 0;

    size_t i = 0;
    while (i < length) {
        const uint8_t prefix = d[i];
        if (prefix == 0xFE) { // long item: size, tag, data
            if (i + 1 >= length)
                break;
            i += 3 + d[i + 1];
            continue;
        }
        const size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if (i + 1 + size > length)
            break;
        uint32_t value = 0;
        for (size_t k = 0; k < size; ++k)
            value |= uint32_t(d[i + 1 + k]) << (8 * k);
        const int type = (prefix >> 2) & 3;
        const int tag = prefix >> 4;
        i += 1 + size;

        if (type == 1) { // global
            if (tag == 0x0)
                usagePage = uint16_t(value);
            else if (tag == 0x8) {
                layout.m_numbered = true;
                if (depth > 0 && !layout.m_collections.empty())
                    layout.m_collections.back().reportIds.push_back(uint8_t(value));
            } else if (tag == 0xA && pushDepth < kMaxPushDepth)
                pageStack[pushDepth++] = usagePage;
            else if (tag == 0xB && pushDepth > 0)
                usagePage = pageStack[--pushDepth];
        } else if (type == 2) { // local
            if (tag == 0x0 && !haveUsage) {
                firstUsage = size == 4 ? value : (uint32_t(usagePage) << 16 | value);
                haveUsage = true;
            }
        } else if (type == 0) { // main: locals end here
            if (tag == 0xA) {
                if (depth == 0 && value == 1) // top-level application collection
                    layout.m_collections.push_back({uint16_t(firstUsage >> 16), uint16_t(firstUsage), {}});
                ++depth;
            } else if (tag == 0xC && depth > 0) {
                --depth;
            }
            haveUsage = false;
        }
    }
    return layout;
}

const ReportLayout::Collection *ReportLayout::collectionOf(uint8_t reportId) const
{
    for (const Collection &c : m_collections) {
        for (uint8_t id : c.reportIds) {
            if (id == reportId)
                return &c;
        }
    }
    return nullptr;
}

ReportKind ReportLayout::kindOf(const uint8_t *report, size_t length) const
{
    if (!m_known) {
        if (length == 3)
            return ReportKind::Consumer;
        return length >= 6 ? ReportKind::Mouse : ReportKind::Other;
    }
    if (length == 0)
        return ReportKind::Other;
    if (!m_numbered) {
        const bool mouse = m_collections.size() == 1 && m_collections[0].usagePage == kGenericDesktop &&
                           m_collections[0].usage == kMouseUsage;
        return mouse && length >= 6 ? ReportKind::Mouse : ReportKind::Other;
    }
    const Collection *c = collectionOf(report[0]);
    if (!c)
        return ReportKind::Other;
    if (c->usagePage == kConsumerPage && c->usage == kConsumerControl && length == 3)
        return ReportKind::Consumer;
    if (c->usagePage == kGenericDesktop && c->usage == kSystemControl && length == 2)
        return ReportKind::System;
    return ReportKind::Other;
}

bool ReportLayout::hasFilteredReports() const
{
    if (!m_known)
        return true;
    for (const Collection &c : m_collections) {
        if (!m_numbered && c.usagePage == kGenericDesktop && c.usage == kMouseUsage)
            return true;
        if (m_numbered && c.usagePage == kConsumerPage && c.usage == kConsumerControl)
            return true;
    }
    return false;
}

bool ReportLayout::canReemit() const
{
    if (!m_known || m_collections.empty())
        return false;
    for (const Collection &c : m_collections) {
        if (c.usagePage >= kVendorPages)
            continue;
        if (!m_numbered && m_collections.size() == 1 && c.usagePage == kGenericDesktop && c.usage == kMouseUsage)
            continue;
        if (m_numbered && c.usagePage == kConsumerPage && c.usage == kConsumerControl)
            continue;
        if (m_numbered && c.usagePage == kGenericDesktop && c.usage == kSystemControl)
            continue;
        return false; // a keyboard, a numbered mouse, ...: left to the system
    }
    return true;
}
