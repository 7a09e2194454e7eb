#include "app/switching/hlandevicelist.h"

#include "app/switching/fswitchfunction.h"

namespace {
const QString kUnknown = QStringLiteral("???");
const QString kUnknownAddress = QStringLiteral("? ? ? ? ?");
// A slot ID never used by the mouse, for rows that stand for no computer.
constexpr int kNoSlot = -1;
// More rows than a device array can have (seven IDs) are not shown.
constexpr int kMaxRows = 7;
} // namespace

HLanDeviceList::HLanDeviceList(QObject *parent, FSwitchFunction *switching)
    : QObject(parent), m_switching(switching ? switching : FSwitchFunction::instance())
{
    connect(m_switching, &FSwitchFunction::sigUpdateList, this, &HLanDeviceList::updataOfflineDeviceList);
    connect(m_switching, &FSwitchFunction::sigUdpateLanList, this, &HLanDeviceList::updataLanDeviceList);
}

void HLanDeviceList::replaceItems(const QVector<HLanDeviceItem> &rows)
{
    m_items.clear();
    emit preResetItems();
    m_items = rows;
    emit postResetItems();
}

void HLanDeviceList::initLanDeviceList()
{
    HLanDeviceItem placeholder;
    placeholder.address = kUnknown;
    placeholder.isSelect = true;
    placeholder.deviceID = kNoSlot;
    replaceItems({placeholder});
}

void HLanDeviceList::updataOfflineDeviceList(QByteArray buffer, int size, int currentID)
{
    QVector<HLanDeviceItem> rows;
    for (int i = 0; i < qBound(0, size, kMaxRows); ++i) {
        HLanDeviceItem row;
        row.deviceID = i < buffer.size() ? quint8(buffer.at(i)) : 0;
        row.text = kUnknown;
        row.address = kUnknown;
        row.isSelect = row.deviceID == currentID;
        rows << row;
    }
    replaceItems(rows);
}

void HLanDeviceList::updataLanDeviceList(QMap<int, QStringList> buffer, int size, int currentID, QByteArray array)
{
    Q_UNUSED(size)
    QVector<HLanDeviceItem> rows;
    for (int i = 0; i < qMin(int(array.size()), kMaxRows); ++i) {
        HLanDeviceItem row;
        row.deviceID = quint8(array.at(i));
        const QStringList entry = buffer.value(row.deviceID);
        // An entry is [address, name]; a shorter one counts as none.
        if (entry.size() >= 2) {
            row.text = entry.at(1);
            row.address = entry.at(0);
        }
        row.isSelect = row.deviceID == currentID;
        if (row.text.isEmpty())
            row.text = kUnknown;
        if (row.address.isEmpty())
            row.address = kUnknownAddress;
        rows << row;
    }
    replaceItems(rows);
}

bool HLanDeviceList::changeDeviceArray(int first, int secound)
{
    if (first < 0 || secound < 0 || first >= m_items.size() || secound >= m_items.size())
        return false;
    return m_switching->writDeviceArray(m_items.at(first).deviceID, m_items.at(secound).deviceID);
}

int HLanDeviceList::getCurrentIndex()
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).isSelect)
            return i;
    }
    return 0;
}

int HLanDeviceList::getItemSize()
{
    return m_items.size();
}

void HLanDeviceList::clearItems()
{
    emit preResetItems();
    m_items.clear();
    emit postResetItems();
}

void HLanDeviceList::resetLanDeviceList()
{
    clearItems();
}

void HLanDeviceList::deleteItemAt(int index)
{
    if (index == -1) {
        index = 0;
        for (int i = 0; i < m_items.size(); ++i) {
            if (m_items.at(i).text.isEmpty()) {
                index = i;
                break;
            }
        }
    }
    if (index <= 0 || index >= m_items.size())
        return;
    emit preItemDeleted(index);
    m_items.remove(index);
    emit postItemDeleted();
}

bool HLanDeviceList::insertItemAt()
{
    emit preItemInserted(m_items.size());
    HLanDeviceItem row;
    row.text = QStringLiteral("Example computer");
    row.address = QStringLiteral("192.0.2.1");
    row.deviceID = kNoSlot;
    m_items << row;
    emit postItemInserted();
    return true;
}
