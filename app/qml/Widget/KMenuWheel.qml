import QtQuick 2.12

// The wheel has no functions of its own to offer: an empty panel.
Item {
}
