import QtQuick 2.12

// A picture drawn at the size it is shown, so that it stays sharp at every
// interface scale.
Image {
    smooth: true
    fillMode: Image.PreserveAspectFit
    sourceSize.width: width > 0 ? width : undefined
    sourceSize.height: height > 0 ? height : undefined
}
