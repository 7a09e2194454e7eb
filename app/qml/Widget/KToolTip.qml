import QtQuick 2.12
import QtQuick.Controls 2.12
import "../Common"

// A small tip shown above its owner while `shown` holds.
ToolTip {
    id: tip
    property bool shown: false
    visible: shown
    delay: 100
    font.pixelSize: KStyle.px(12)
    contentItem: Text {
        text: tip.text
        color: "#ffffff"
        font: tip.font
        wrapMode: Text.WordWrap
    }
    background: Rectangle {
        color: KStyle.headBar
        radius: KStyle.px(4)
        opacity: 0.92
    }
}
