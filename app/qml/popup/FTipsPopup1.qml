import QtQuick 2.12
import QtQuick.Controls 2.12
import "../Common"
import "../Widget"

// Guide, first page: LAN mode.
KDialogFrame {
    id: root

    signal sigNext()

    title: qsTr("Use guide")
    titleColor: "#8190B1"
    backgroundImg: "qrc:/tips/tips_back.png"
    closeImg: "qrc:/tips/close.png"
    closeHoverImg: "qrc:/tips/close_pre.png"
    dialogWidth: 640
    closePolicy: Popup.CloseOnEscape

    KPicture {
        anchors.horizontalCenter: parent.horizontalCenter
        width: KStyle.px(560)
        height: KStyle.px(160)
        source: "qrc:/tips/tips_lan.png"
    }

    KGuideSection {
        width: parent.width
        title: qsTr("LAN mode usage conditions")
        lines: [
            qsTr("1.Multiple devices use drivers and are in LAN mode"),
            qsTr("2.Connect to the same LAN at the same time"),
            qsTr("3.Insert and connect the same mouse receiver")
        ]
    }

    Column {
        width: parent.width
        spacing: KStyle.px(6)
        Text {
            text: qsTr("Help in LAN mode")
            color: KStyle.body
            font.pixelSize: KStyle.px(14)
            font.bold: true
        }
        KGuideSwitchLine {
            before: qsTr("1.Click“")
            after: qsTr(" ”Switch button Switch device order")
        }
        Repeater {
            model: [
                qsTr("2. Cross-screen function: when the mouse cursor moves to the edge of the screen, it continues to move to other devices to realize cross-screen interconnection mode"),
                qsTr("3. Clipboard function: In LAN mode, the contents of the clipboard in the current device can be shared with other devices")
            ]
            Text {
                width: parent.width
                text: modelData
                color: "#9EABC8"
                font.pixelSize: KStyle.px(12)
                wrapMode: Text.WordWrap
            }
        }
    }

    Item {
        width: parent.width
        height: KStyle.px(24)
        KImgBtn {
            objectName: "tipsNext"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: KStyle.px(20)
            height: width
            normalImg: "qrc:/function/direction_right.png"
            onClicked: root.sigNext()
        }
    }
}
