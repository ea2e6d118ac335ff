import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Oravel.Ui

// The three first-run pages: starting a reading from the file manager, what
// Enhance does, and the agreement that ends the onboarding. Exactly 720 by
// 610; nothing in it is animated. The controller keeps the page and the
// agreement; the view only draws them.
Rectangle {
    id: view

    required property OnboardingController controller
    readonly property int page: controller.page
    // The brand accent, picked by the scheme each time it draws.
    readonly property color accent: Theme.isDark ? Qt.rgba(229 / 255, 164 / 255, 140 / 255, 1)
                                                 : Qt.rgba(167 / 255, 71 / 255, 48 / 255, 1)
    readonly property var pages: [
        { eyebrow: "01 / EVERYDAY, INSTANTLY", first: "As easy as", second: "right-clicking.",
          body: "Right-click a supported file in your file manager and choose Oravel. Or drag a file into the app,"
                + " paste text, or use Share." },
        { eyebrow: "02 / MADE FOR THE EAR", first: "Better than", second: "verbatim.",
          body: "Enhance intelligently turns tables and tricky formatting into clear, natural speech." },
        { eyebrow: "03 / CLEAR FROM THE START", first: "Your words,", second: "your call.", body: "" }
    ]

    objectName: "onboarding"
    implicitWidth: 720
    implicitHeight: 610
    color: Theme.background

    Keys.onReturnPressed: if (controller.canContinue) controller.agreeAndContinue()
    Keys.onEnterPressed: if (controller.canContinue) controller.agreeAndContinue()
    focus: true

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 30
            Layout.rightMargin: 30
            Layout.topMargin: 24
            Layout.bottomMargin: 24
            BrandWordmark { showsIcon: true }
            Item { Layout.fillWidth: true }
            ORVPlainButton {
                objectName: "onboarding-skip"
                visible: view.page < 2
                text: "Skip"
                color: Theme.secondaryText
                padding: 4
                onClicked: view.controller.skip()
            }
            Text {
                objectName: "onboarding-step-count"
                visible: view.page === 2
                text: "3 of 3"
                font.pixelSize: 11
                color: Theme.secondaryText
            }
        }

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: content.implicitHeight + 20
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            T.ScrollBar.vertical: ORVScrollBar {}

            ColumnLayout {
                id: content
                x: 30
                y: 8
                width: parent.width - 60
                spacing: 22

                Text {
                    objectName: "onboarding-eyebrow"
                    text: view.pages[view.page].eyebrow
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    font.letterSpacing: 1.1
                    color: view.accent
                }
                RowLayout {
                    spacing: 28
                    Layout.fillWidth: true
                    ColumnLayout {
                        Layout.preferredWidth: 235
                        Layout.maximumWidth: 235
                        Layout.alignment: Qt.AlignTop
                        spacing: 2
                        Repeater {
                            model: [view.pages[view.page].first, view.pages[view.page].second]
                            delegate: Text {
                                required property string modelData
                                required property int index
                                Layout.preferredWidth: 235
                                text: modelData
                                font.family: "Noto Serif"
                                font.pixelSize: 36
                                font.bold: true
                                font.italic: index === 1
                                font.letterSpacing: -1.5
                                color: index === 1 ? view.accent : Theme.primaryText
                                fontSizeMode: Text.HorizontalFit
                                minimumPixelSize: 29
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                    }
                    Loader {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        sourceComponent: [finder, enhance, agreementPicture][view.page]
                    }
                }
                Text {
                    visible: view.page < 2
                    Layout.fillWidth: true
                    text: view.pages[view.page].body
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    lineHeightMode: Text.FixedHeight
                    lineHeight: font.pixelSize + 5 + 4
                    color: Theme.primaryText
                }
                Rectangle { visible: view.page === 2; Layout.fillWidth: true; implicitHeight: 1; color: Theme.border }
                ConsentTermsText {
                    visible: view.page === 2
                    Layout.fillWidth: true
                    font.pixelSize: 12
                    lineHeightMode: Text.FixedHeight
                    lineHeight: font.pixelSize + 4 + 4
                    color: Theme.secondaryText
                    linkColor: view.accent
                }
                ORVCheckBox {
                    id: agreement
                    objectName: "onboarding-agreement"
                    visible: view.page === 2
                    text: "I agree to the Terms and cloud processing."
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    checked: view.controller.agrees
                    onToggled: {
                        view.controller.agrees = checked
                        checked = Qt.binding(() => view.controller.agrees)
                    }
                    tint: view.accent
                }
                Text {
                    objectName: "onboarding-scope-changed"
                    visible: view.page === 2 && view.controller.scopeChanged
                    text: "Your account or server changed. Please review and agree again."
                    font.pixelSize: 11
                    color: Theme.secondaryText
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 30
            Layout.rightMargin: 30
            Layout.topMargin: 10
            Layout.bottomMargin: 24
            spacing: 16

            Row {
                Layout.alignment: Qt.AlignHCenter
                spacing: 7
                Repeater {
                    model: view.controller.pageCount
                    delegate: ORVPlainButton {
                        required property int index
                        showsHover: false
                        objectName: "onboarding-step-" + (index + 1)
                        implicitWidth: 21
                        implicitHeight: 21
                        Accessible.name: "Step " + (index + 1) + " of 3"
                        Accessible.selected: index === view.page
                        onClicked: view.controller.goTo(index)
                        contentItem: Item {
                            Rectangle {
                                anchors.centerIn: parent
                                width: 7
                                height: 7
                                radius: 3.5
                                color: index === view.page ? view.accent : Theme.border
                            }
                        }
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                ORVPlainButton {
                    objectName: "onboarding-back"
                    visible: view.page > 0
                    text: "Back"
                    color: Theme.secondaryText
                    padding: 4
                    onClicked: view.controller.back()
                }
                Item { Layout.fillWidth: true }
                ORVPrimaryButton {
                    id: primary
                    objectName: "onboarding-continue"
                    enabled: view.controller.canContinue
                    text: view.page === 2 ? "Agree and continue" : "Continue"
                    implicitWidth: Math.max(190, implicitContentWidth) + leftPadding + rightPadding
                    onClicked: view.controller.agreeAndContinue()
                    contentItem: RowLayout {
                        Item { Layout.fillWidth: true }
                        Text { text: primary.text; font: primary.font; color: Theme.background }
                        SymbolIcon { name: "arrow.right"; color: Theme.background; size: 14 }
                        Item { Layout.fillWidth: true }
                    }
                }
            }
        }
    }

    Component { id: finder; OnboardingFinderIllustration { accent: view.accent } }
    Component { id: enhance; OnboardingEnhanceIllustration { accent: view.accent } }
    Component { id: agreementPicture; OnboardingAgreementIllustration { accent: view.accent } }
}
