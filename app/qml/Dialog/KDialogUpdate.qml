import QtQuick 2.12
import "../Common"
import "../Widget"

// A newer version of the program is published.
KDialogFrame {
    id: root

    property string downloadUrl: ""

    title: qsTr("New version")
    dialogWidth: 360

    KTxtBtn {
        objectName: "updateLink"
        text: qsTr("New version update")
        underline: true
        fontSize: 14
        onClicked: {
            if (root.downloadUrl !== "")
                Qt.openUrlExternally(root.downloadUrl)
            root.close()
        }
    }
}
