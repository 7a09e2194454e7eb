import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Dialogs 1.3
import "../Common"

// A function that plays, starts or opens something: the radio button, the
// stored path and a button that picks a file or a folder.
Column {
    id: root

    property int code: 0
    property alias text: radio.text
    property bool checked: false
    // 1 sound, 2 program, 3 file, 4 folder
    readonly property int fileType: code - 59
    property string path: ""
    property int currentKey: 0

    signal clicked()

    function refresh() {
        var key = KConfigCommon.getCurentKeyType()
        path = key > 0 ? KConfigCommon.getPathByKeyType(key, fileType) : ""
    }

    // The chosen path without its URL scheme ("file:///C:/a" -> "C:/a",
    // "file:///home/a" -> "/home/a").
    function localPath(url) {
        var text = decodeURIComponent(url.toString().replace(/^file:\/\//, ""))
        if (/^\/[A-Za-z]:/.test(text))
            text = text.substring(1)
        return text
    }

    KItemRadioBtn {
        id: radio
        width: parent.width
        code: root.code
        checked: root.checked
        onClicked: root.clicked()
    }

    Item {
        width: parent.width
        height: root.checked ? KStyle.px(40) : 0
        visible: root.checked
        clip: true

        Rectangle {
            anchors.left: parent.left
            anchors.leftMargin: KStyle.px(50)
            anchors.right: browse.left
            anchors.rightMargin: KStyle.px(8)
            anchors.verticalCenter: parent.verticalCenter
            height: KStyle.px(28)
            radius: KStyle.px(4)
            color: "#edeff4"
            Text {
                objectName: "functionPath" + root.code
                anchors.fill: parent
                anchors.leftMargin: KStyle.px(8)
                anchors.rightMargin: KStyle.px(8)
                verticalAlignment: Text.AlignVCenter
                text: root.path
                color: KStyle.body
                font.pixelSize: KStyle.px(12)
                elide: Text.ElideMiddle
            }
        }

        Rectangle {
            id: browse
            objectName: "functionBrowse" + root.code
            anchors.right: parent.right
            anchors.rightMargin: KStyle.px(14)
            anchors.verticalCenter: parent.verticalCenter
            width: KStyle.px(40)
            height: KStyle.px(28)
            radius: KStyle.px(4)
            color: browseArea.containsMouse ? "#6684ff" : "#4c84ff"
            Text {
                anchors.centerIn: parent
                text: "…"
                color: "#ffffff"
                font.pixelSize: KStyle.px(14)
            }
            MouseArea {
                id: browseArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: picker.open()
            }
        }
    }

    FileDialog {
        id: picker
        title: root.text
        folder: shortcuts.desktop
        selectFolder: root.fileType === 4
        nameFilters: root.fileType === 1 ? [qsTr("Music File (*.mp3 *.wma *.wav *.ogg)"), qsTr("All files (*)")]
                   : root.fileType === 2 ? [qsTr("Applications (*.exe)"), qsTr("All files (*)")]
                   : root.fileType === 3 ? [qsTr("File (*)")] : []
        onAccepted: {
            var key = KConfigCommon.getCurentKeyType()
            if (key <= 0)
                return
            root.path = root.localPath(fileUrl)
            KConfigCommon.setPathByKeyType(key, root.fileType, root.path)
            if (!root.checked)
                root.clicked()
        }
    }

    onCurrentKeyChanged: refresh()
    onCodeChanged: refresh()
    Component.onCompleted: refresh()
}
