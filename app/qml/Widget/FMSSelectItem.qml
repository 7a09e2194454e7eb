import QtQuick 2.12

// Label of one key on the mouse picture, right-aligned (left of the mouse).
FMSSelectItem2 {
    mirrored: true
}
