import QtQuick 2.12
import "../Common"

// One titled list of the guide pages.
Column {
    id: root

    property string title: ""
    property alias lines: repeater.model

    spacing: KStyle.px(6)

    Text {
        text: root.title
        color: KStyle.body
        font.pixelSize: KStyle.px(14)
        font.bold: true
    }

    Repeater {
        id: repeater
        Text {
            width: root.width
            text: modelData
            color: "#9EABC8"
            font.pixelSize: KStyle.px(12)
            wrapMode: Text.WordWrap
        }
    }
}
