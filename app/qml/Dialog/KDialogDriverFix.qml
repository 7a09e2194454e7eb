import QtQuick 2.12
import "../Common"
import "../Widget"

// The receiver's filter driver could not be opened on a system that lacks an
// update it needs.
KDialogFrame {
    id: root

    title: qsTr("Failed to open Driver")
    dialogWidth: 420

    Text {
        width: parent.width
        text: qsTr("Please download Security Update for Windows 7 for x64-based Systems (KB3033929), and reinstall driver program.")
        color: "#9eabc8"
        font.pixelSize: KStyle.px(13)
        wrapMode: Text.WordWrap
        lineHeight: 1.3
    }

    KTxtBtn {
        objectName: "driverFixLink"
        text: qsTr("clicking the following link downloads")
        toolTip: qsTr("Click to jump to the update download URL")
        underline: true
        centered: false
        onClicked: Qt.openUrlExternally(UIManager.webAddress("driverFix"))
    }
}
