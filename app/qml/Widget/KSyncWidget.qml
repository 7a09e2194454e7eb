import QtQuick 2.12
import QtQuick.Controls 2.12
import "../Common"

// Pop-up of the synchronisation button: download or upload the button
// configuration.
Popup {
    id: root

    signal sigSyncClicked(bool isUp)

    padding: KStyle.px(6)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        color: "#ffffff"
        radius: KStyle.px(6)
        border.color: KStyle.separator
    }

    contentItem: Column {
        spacing: 0
        Repeater {
            model: [
                { "text": qsTr("Download cloud settings"), "up": false, "name": "syncDownload" },
                { "text": qsTr("Upload to the current configuration settings"), "up": true, "name": "syncUpload" }
            ]
            Rectangle {
                objectName: modelData.name
                width: Math.max(KStyle.px(220), entry.implicitWidth + KStyle.px(28))
                height: KStyle.px(36)
                radius: KStyle.px(4)
                color: area.containsMouse ? "#EDF2FF" : "#ffffff"
                Text {
                    id: entry
                    anchors.left: parent.left
                    anchors.leftMargin: KStyle.px(14)
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.text
                    color: area.containsMouse ? KStyle.accent : KStyle.body
                    font.pixelSize: KStyle.px(13)
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        root.close()
                        root.sigSyncClicked(modelData.up)
                    }
                }
            }
        }
    }
}
