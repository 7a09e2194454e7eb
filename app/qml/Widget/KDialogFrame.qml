import QtQuick 2.12
import QtQuick.Controls 2.12
import "../Common"

// Frame of the modal dialogs and pop-ups: white card, title, optional close
// button, and a red message line that fades after a few seconds.
Popup {
    id: root

    property string title: ""
    property color titleColor: "#262930"
    property bool closable: true
    property url closeImg: "qrc:/close_gray.png"
    property url closeHoverImg: "qrc:/close_gray_pre.png"
    property url backgroundImg
    property int dialogWidth: 400
    // Room the title row needs (links beside the title go there).
    readonly property Item titleRow: titleItem
    default property alias content: body.data
    property alias header: headerExtra.data

    function showMessage(text) {
        message.text = text
        message.opacity = 1
        messageTimer.restart()
    }

    function clearMessage() {
        message.text = ""
        message.opacity = 0
        messageTimer.stop()
    }

    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    width: KStyle.px(dialogWidth)
    onClosed: clearMessage()

    Overlay.modal: Item {
        Rectangle {
            anchors.fill: parent
            anchors.margins: KStyle.px(KStyle.windowMargin)
            radius: KStyle.px(8)
            color: "#6623262d"
        }
    }

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: KStyle.px(12)
            color: "#ffffff"
            visible: root.backgroundImg.toString() === ""
        }
        KPicture {
            anchors.fill: parent
            fillMode: Image.Stretch
            source: root.backgroundImg
            visible: root.backgroundImg.toString() !== ""
        }
    }

    contentItem: Column {
        id: column
        topPadding: KStyle.px(22)
        bottomPadding: KStyle.px(26)
        leftPadding: KStyle.px(28)
        rightPadding: KStyle.px(28)
        spacing: KStyle.px(14)

        Item {
            width: column.width - column.leftPadding - column.rightPadding
            height: Math.max(titleItem.implicitHeight, KStyle.px(24))

            Text {
                id: titleItem
                objectName: "dialogTitle"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: root.title
                color: root.titleColor
                font.pixelSize: KStyle.px(18)
                font.bold: true
            }

            Item {
                id: headerExtra
                anchors.left: titleItem.right
                anchors.leftMargin: KStyle.px(12)
                anchors.right: closeButton.left
                anchors.verticalCenter: parent.verticalCenter
                height: parent.height
            }

            KImgBtn {
                id: closeButton
                objectName: "dialogClose"
                visible: root.closable
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: KStyle.px(16)
                height: width
                normalImg: root.closeImg
                hoverImg: root.closeHoverImg
                onClicked: root.close()
            }
        }

        Column {
            id: body
            width: column.width - column.leftPadding - column.rightPadding
            spacing: KStyle.px(14)
        }

        Text {
            id: message
            objectName: "dialogMessage"
            width: column.width - column.leftPadding - column.rightPadding
            height: opacity > 0 || text !== "" ? implicitHeight : 0
            color: "#ff4c4c"
            font.pixelSize: KStyle.px(12)
            wrapMode: Text.WordWrap
            opacity: 0
            Behavior on opacity { NumberAnimation { duration: 300 } }
            Timer {
                id: messageTimer
                interval: 4000
                onTriggered: message.opacity = 0
            }
        }
    }
}
