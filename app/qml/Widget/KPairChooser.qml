import QtQuick 2.12
import QtQuick.Controls 2.12
import "../Common"

// A titled drop-down list of the pairing panels.
Column {
    id: root

    property alias title: caption.text
    property alias model: box.model
    property alias currentIndex: box.currentIndex
    property string prompt: ""
    property alias box: box

    spacing: KStyle.px(8)

    Text {
        id: caption
        color: KStyle.title
        font.pixelSize: KStyle.px(14)
    }

    ComboBox {
        id: box
        objectName: root.objectName + "Box"
        width: root.width
        height: KStyle.px(40)
        currentIndex: -1
        displayText: currentIndex < 0 ? root.prompt : currentText
        font.pixelSize: KStyle.px(14)

        background: Rectangle {
            radius: KStyle.px(6)
            color: "#ffffff"
            border.color: box.pressed || box.popup.visible ? "#4881fd" : "#D2D9EA"
        }

        contentItem: Text {
            leftPadding: KStyle.px(14)
            rightPadding: box.indicator.width + KStyle.px(8)
            text: box.displayText
            font: box.font
            color: box.currentIndex < 0 ? KStyle.secondary : KStyle.body
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }

        indicator: KPicture {
            x: box.width - width - KStyle.px(14)
            y: (box.height - height) / 2
            width: KStyle.px(12)
            height: width
            source: "qrc:/function/direction_down.png"
        }

        delegate: ItemDelegate {
            width: box.width
            height: KStyle.px(36)
            highlighted: box.highlightedIndex === index
            contentItem: Text {
                text: modelData
                color: box.currentIndex === index ? KStyle.accent : KStyle.body
                font.pixelSize: KStyle.px(14)
                verticalAlignment: Text.AlignVCenter
                leftPadding: KStyle.px(4)
            }
            background: Rectangle {
                color: highlighted ? "#EDF2FF" : "#ffffff"
            }
        }

        popup: Popup {
            y: box.height + KStyle.px(4)
            width: box.width
            implicitHeight: contentItem.implicitHeight + KStyle.px(8)
            padding: KStyle.px(4)
            contentItem: ListView {
                clip: true
                implicitHeight: contentHeight
                model: box.popup.visible ? box.delegateModel : null
                currentIndex: box.highlightedIndex
            }
            background: Rectangle {
                radius: KStyle.px(6)
                color: "#ffffff"
                border.color: "#D2D9EA"
            }
        }
    }
}
