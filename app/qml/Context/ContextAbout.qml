import QtQuick 2.12
import "../Common"
import "../Widget"

// About panel: the device, the software and where to find help.
Item {
    id: root

    property var page
    property string version: "0.0.1"
    property string newVersion: ""
    property string downloadUrl: ""

    function refresh() {}

    function offer(latest, url) {
        if (latest !== "" && latest !== root.version) {
            newVersion = latest
            downloadUrl = url
        }
    }

    // A link to an address from the settings, shown by its host name.
    component AddressLink: KTxtBtn {
        property string address: ""
        text: address !== "" ? address.replace(/^https?:\/\//, "").replace(/\/$/, "") : "—"
        normalColor: address !== "" ? KStyle.accent : KStyle.secondary2
        underline: address !== ""
        centered: false
        onClicked: {
            if (address !== "")
                Qt.openUrlExternally(address)
        }
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: KStyle.px(24)
        radius: KStyle.px(12)
        color: "#ffffff"

        KImgBtn {
            objectName: "aboutReturn"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: KStyle.px(20)
            width: KStyle.px(20)
            height: width
            normalImg: "qrc:/Return.png"
            onClicked: root.page.showContext("main")
        }

        Column {
            anchors.top: parent.top
            anchors.topMargin: KStyle.px(36)
            anchors.horizontalCenter: parent.horizontalCenter
            width: KStyle.px(620)
            spacing: KStyle.px(22)

            Row {
                spacing: KStyle.px(18)
                KPicture {
                    width: KStyle.px(64)
                    height: width
                    source: "qrc:/logo.png"
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: KStyle.px(6)
                    Text {
                        text: qsTr("Velko ZB310A series driver")
                        color: KStyle.title
                        font.pixelSize: KStyle.px(20)
                    }
                    Text {
                        text: "Velko ZB310A"
                        color: KStyle.secondary
                        font.pixelSize: KStyle.px(13)
                    }
                }
            }

            Rectangle { width: parent.width; height: 1; color: KStyle.separator }

            Grid {
                columns: 2
                columnSpacing: KStyle.px(60)
                rowSpacing: KStyle.px(12)

                Text {
                    text: qsTr("Device")
                    color: KStyle.title
                    font.pixelSize: KStyle.px(15)
                    font.bold: true
                }
                Text {
                    text: qsTr("Software")
                    color: KStyle.title
                    font.pixelSize: KStyle.px(15)
                    font.bold: true
                }

                Row {
                    Text {
                        text: qsTr("Name：")
                        color: KStyle.secondary
                        font.pixelSize: KStyle.px(13)
                    }
                    Text {
                        text: "Velko ZB310A"
                        color: KStyle.body
                        font.pixelSize: KStyle.px(13)
                    }
                }
                Row {
                    Text {
                        text: qsTr("Software version：")
                        color: KStyle.secondary
                        font.pixelSize: KStyle.px(13)
                    }
                    Text {
                        objectName: "aboutVersion"
                        text: root.version
                        color: KStyle.body
                        font.pixelSize: KStyle.px(13)
                    }
                    KTxtBtn {
                        objectName: "aboutNewVersion"
                        visible: root.newVersion !== ""
                        text: qsTr(" New Version")
                        underline: true
                        onClicked: Qt.openUrlExternally(root.downloadUrl)
                    }
                }

                Text {
                    text: qsTr("Fireware Version： 1.0.0")
                    color: KStyle.secondary
                    font.pixelSize: KStyle.px(13)
                }
                Row {
                    Text {
                        text: qsTr("Website：")
                        color: KStyle.secondary
                        font.pixelSize: KStyle.px(13)
                    }
                    AddressLink {
                        objectName: "aboutWebsite"
                        address: UIManager.webAddress("website")
                    }
                }

                Item { width: 1; height: 1 }
                Row {
                    Text {
                        text: qsTr("Support：")
                        color: KStyle.secondary
                        font.pixelSize: KStyle.px(13)
                    }
                    AddressLink {
                        objectName: "aboutSupport"
                        address: UIManager.webAddress("support")
                    }
                }
            }

            Rectangle { width: parent.width; height: 1; color: KStyle.separator }

            Column {
                spacing: KStyle.px(8)
                Repeater {
                    model: [
                        qsTr("1.Product software and driver acquisition"),
                        qsTr("2.Consultation and explanation of customer service personnel"),
                        qsTr("3.Query of maintenance outlets"),
                        qsTr("4.Anti-counterfeiting certificates of the product that serves you in many ways")
                    ]
                    Text {
                        text: modelData
                        color: KStyle.light
                        font.pixelSize: KStyle.px(13)
                    }
                }
            }
        }
    }

    Connections {
        target: KUpdater
        function onSigReturnVersion(version, downloadUrl) {
            root.offer(version, downloadUrl)
        }
    }

    Timer {
        id: startTimer
        interval: 5
        onTriggered: {
            root.version = KConfigCommon.getAppVersion()
            if (root.page && root.page.window)
                root.offer(root.page.window.latestVersion, root.page.window.latestDownloadUrl)
        }
    }

    Component.onCompleted: startTimer.start()
}
