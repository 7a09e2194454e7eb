#include "app/switching/hlandevicemodel.h"

#include "app/switching/hlandevicelist.h"

HLanDeviceModel::HLanDeviceModel(QObject *parent) : QAbstractListModel(parent) {}

void HLanDeviceModel::setLanDeviceList(HLanDeviceList *list)
{
    beginResetModel();
    if (m_list)
        m_list->disconnect(this);
    m_list = list;
    if (m_list) {
        connect(m_list, &HLanDeviceList::preItemInserted, this,
                [this](int index) { beginInsertRows(QModelIndex(), index, index); });
        connect(m_list, &HLanDeviceList::postItemInserted, this, [this] { endInsertRows(); });
        connect(m_list, &HLanDeviceList::preItemDeleted, this,
                [this](int index) { beginRemoveRows(QModelIndex(), index, index); });
        connect(m_list, &HLanDeviceList::postItemDeleted, this, [this] { endRemoveRows(); });
        connect(m_list, &HLanDeviceList::preResetItems, this, [this] { beginResetModel(); });
        connect(m_list, &HLanDeviceList::postResetItems, this, [this] { endResetModel(); });
    }
    endResetModel();
}

int HLanDeviceModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_list)
        return 0;
    return m_list->items().size();
}

QVariant HLanDeviceModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_list)
        return QVariant();
    const QVector<HLanDeviceItem> items = m_list->items();
    if (index.row() < 0 || index.row() >= items.size())
        return QVariant();
    const HLanDeviceItem &item = items.at(index.row());
    switch (role) {
    case TextRole:
        return item.text;
    case AddressRole:
        return item.address;
    case IsSelectRole:
        return item.isSelect;
    case DeviceIdRole:
        return item.deviceID;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> HLanDeviceModel::roleNames() const
{
    return {{TextRole, "text"}, {AddressRole, "address"}, {IsSelectRole, "isSelect"}, {DeviceIdRole, "deviceID"}};
}
