import QtQuick 2.12
import QtQuick.Controls 2.12
import "../Common"

// Input field of the account screens.
TextField {
    id: root

    property bool password: false

    implicitHeight: KStyle.px(42)
    leftPadding: KStyle.px(14)
    rightPadding: KStyle.px(14)
    font.pixelSize: KStyle.px(14)
    color: KStyle.body
    placeholderTextColor: "#888c9e"
    selectByMouse: true
    echoMode: password ? TextInput.Password : TextInput.Normal
    background: Rectangle {
        radius: KStyle.px(6)
        color: "#edeff4"
        border.width: root.activeFocus ? 1 : 0
        border.color: KStyle.accent
    }
}
