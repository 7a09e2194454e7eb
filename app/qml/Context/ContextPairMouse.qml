import QtQuick 2.12
import "../Common"
import "../Widget"
import "../popup"

// Pairing a mouse into one of its six host slots.
KPairView {
    id: root

    property int pairedSlot: -1

    slotTitle: qsTr("Device ID")
    slotPrompt: qsTr("Please select device ID")
    slotEntries: [qsTr("Device 1"), qsTr("Device 2"), qsTr("Device 3"), qsTr("Device 4"), qsTr("Device 5"),
        qsTr("Device 6")]
    modelTitle: qsTr("Device model")
    modelEntries: ["ZB140A", "ZB140C", "ZB310A", "ZB310C"]
    buttonText: qsTr("start pairing")
    runningText: qsTr("In the progress of matching code")
    successText: qsTr("Succeeded to match the mouse")
    failureText: qsTr("Failed to prepare, please follow the following steps to try again")
    stepPictures: ["qrc:/pair/pair_step1.png", "qrc:/pair/pair_step2.png", "qrc:/pair/pair_step3.png",
        "qrc:/pair/pair_step4.png", "qrc:/pair/pair_step5.png"]

    onSigStart: {
        console.log("开始鼠标对码")
        pairedSlot = slot
        begin()
        if (FSwitchFunction)
            FSwitchFunction.setWorkStop(true)
        MCPairMutiThread.startPair(1, slot, model)
    }

    FPairSuccess {
        id: success
        onSigSure: {
            if (!FSwitchFunction)
                return
            FSwitchFunction.setWorkStop(false)
            FSwitchFunction.onPairEnd(true, root.pairedSlot)
        }
    }

    Connections {
        target: MCPairMutiThread
        function onSigPairResult(status, msg) {
            if (!root.running)
                return
            root.finish(status, msg)
            if (status) {
                success.open()
            } else if (FSwitchFunction) {
                FSwitchFunction.setWorkStop(false)
                FSwitchFunction.onPairEnd(false, root.pairedSlot)
            }
        }
    }
}
