import QtQuick 2.12
import QtQuick.Controls 2.12
import "../Common"
import "../Widget"

// Guide, second page: offline mode.
KDialogFrame {
    id: root

    signal sigPrevious()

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
        source: "qrc:/tips/tips_offline.png"
    }

    KGuideSection {
        width: parent.width
        title: qsTr("Use conditions of offline mode")
        lines: [
            qsTr("1. Devices are plugged in and connected to the same mouse receiver"),
            qsTr("2. Multiple devices complete code checking operation separately")
        ]
    }

    Column {
        width: parent.width
        spacing: KStyle.px(6)
        Text {
            text: qsTr("Use help in offline mode")
            color: KStyle.body
            font.pixelSize: KStyle.px(14)
            font.bold: true
        }
        KGuideSwitchLine {
            before: qsTr("1. Click“")
            after: qsTr(" ”Switch button Switch device order")
        }
        Text {
            width: parent.width
            text: qsTr("2. Cross-screen function: when the mouse cursor moves to the edge of the screen, it continues to move to other devices to realize cross-screen interconnection mode")
            color: "#9EABC8"
            font.pixelSize: KStyle.px(12)
            wrapMode: Text.WordWrap
        }
    }

    Item {
        width: parent.width
        height: KStyle.px(24)
        KImgBtn {
            objectName: "tipsPrevious"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: KStyle.px(20)
            height: width
            rotation: 180
            normalImg: "qrc:/function/direction_right.png"
            onClicked: root.sigPrevious()
        }
    }
}
