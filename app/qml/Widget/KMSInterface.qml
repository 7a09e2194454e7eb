import QtQuick 2.12

// Base of the device pictures: the key types it offers and the chosen one.
Item {
    property int currentKey: 0
    // Key types of the device, the first is chosen by default.
    property var keys: []

    signal sigSelectKey(int key)

    function refresh() {}
}
