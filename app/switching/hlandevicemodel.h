#pragma once

#include <QAbstractListModel>

class HLanDeviceList;

// The multi-host page's list model over an HLanDeviceList (not owned).
class HLanDeviceModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(HLanDeviceList *lanDeviceList READ lanDeviceList WRITE setLanDeviceList NOTIFY lanDeviceListChanged)
public:
    enum Roles { TextRole = Qt::UserRole + 1, AddressRole, IsSelectRole, DeviceIdRole };

    explicit HLanDeviceModel(QObject *parent = nullptr);

    HLanDeviceList *lanDeviceList() const { return m_list; }
    void setLanDeviceList(HLanDeviceList *list);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void lanDeviceListChanged();

private:
    HLanDeviceList *m_list = nullptr;
};
