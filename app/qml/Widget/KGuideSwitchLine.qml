import QtQuick 2.12
import "../Common"

// "1. Click “[swap picture]” Switch button ..." line of the guide pages.
Row {
    id: root

    property string before: ""
    property string after: ""

    spacing: 0

    Text {
        text: root.before
        color: "#9EABC8"
        font.pixelSize: KStyle.px(12)
    }
    KPicture {
        width: KStyle.px(16)
        height: width
        anchors.verticalCenter: parent.verticalCenter
        source: "qrc:/tips/turn_ico.png"
    }
    Text {
        text: root.after
        color: "#9EABC8"
        font.pixelSize: KStyle.px(12)
    }
}
