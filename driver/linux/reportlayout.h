#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What the reports of one receiver interface (one hidraw node) are, read from
// its report descriptor. The filter core knows two report forms, told apart
// by length only: the unnumbered mouse report and the 3-byte consumer report
// [report ID, usage lo, usage hi]. An interface also carries other reports
// (system keys, the vendor command and interrupt channels, whose report 9 is
// as long as a mouse report): those must never reach the core.
enum class ReportKind {
    Mouse,    // unnumbered mouse report: buttons, X, Y, wheel[, pan]
    Consumer, // [ID, usage lo, usage hi]
    System,   // [ID, key]: 0x81 power down, 0x82 sleep, 0x83 wake up, 0 release
    Other,    // anything else: passed on untouched, never filtered
};

class ReportLayout
{
public:
    struct Collection
    {
        uint16_t usagePage;
        uint16_t usage;
        std::vector<uint8_t> reportIds;
    };

    // No descriptor known (scripted sources): the kind follows from the
    // length alone, as in the filter core.
    ReportLayout() = default;
    static ReportLayout parse(const uint8_t *descriptor, size_t length);

    bool known() const { return m_known; }
    bool numbered() const { return m_numbered; }
    const std::vector<Collection> &collections() const { return m_collections; }

    ReportKind kindOf(const uint8_t *report, size_t length) const;
    // Whether some report of the interface is for the filter core.
    bool hasFilteredReports() const;
    // Whether every report that makes input events can be re-emitted, so
    // that the interface's event nodes may be grabbed.
    bool canReemit() const;

private:
    const Collection *collectionOf(uint8_t reportId) const;

    bool m_known = false;
    bool m_numbered = false;
    std::vector<Collection> m_collections;
};
