import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Oravel.Ui

// The Settings form: Listening, Privacy, Account, Keyboard shortcut and
// Advanced, each row read from and written through the view-model.
Flickable {
    id: view

    required property SettingsViewModel model
    // The Backend URL field, so the window can refill it when it opens.
    readonly property alias backendField: backendField

    signal termsRequested()

    objectName: "settings-view"

    component Caption: Text {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font.pixelSize: 11
        color: Theme.secondaryText
    }
    component RowLabel: Text {
        Layout.fillWidth: true
        font.pixelSize: 13
        color: Theme.primaryText
    }

    contentWidth: width
    contentHeight: form.implicitHeight + 2 * form.y
    implicitHeight: contentHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    T.ScrollBar.vertical: ORVScrollBar {}

    ColumnLayout {
        id: form
        x: 20
        y: 20
        width: view.width - 2 * x
        spacing: 18

        SettingsSection {
            Layout.fillWidth: true
            title: "Listening"

            VoicePicker {
                Layout.leftMargin: -8
                voices: view.model.voices
                currentVoiceId: view.model.currentVoiceId
                signedIn: view.model.signedIn
                fallbackActive: view.model.fallbackActive
                onChosen: voiceId => view.model.chooseVoice(voiceId)
            }
            RowLayout {
                Layout.fillWidth: true
                RowLabel { text: "Voice for new readings" }
                SettingsPicker {
                    objectName: "new-reading-voice-mode"
                    Accessible.name: "Voice for new readings"
                    model: view.model.newReadingVoiceModes
                    textRole: "title"
                    valueRole: "raw"
                    value: view.model.newReadingVoiceMode
                    onActivated: view.model.newReadingVoiceMode = currentValue
                }
            }
            RowLayout {
                Layout.fillWidth: true
                visible: view.model.defaultVoiceShown
                RowLabel { text: "Default voice" }
                SettingsPicker {
                    id: defaultVoice
                    objectName: "new-reading-default-voice"
                    Accessible.name: "Default voice"
                    model: view.model.defaultVoiceOptions
                    textRole: "title"
                    valueRole: "id"
                    value: view.model.defaultVoiceId
                    onActivated: view.model.defaultVoiceId = currentValue
                    delegate: ORVMenuItem {
                        required property int index
                        required property var modelData
                        objectName: "default-voice-" + modelData.id
                        width: ListView.view ? ListView.view.width : implicitWidth
                        text: modelData.title
                        checked: defaultVoice.currentIndex === index
                        highlighted: defaultVoice.highlightedIndex === index
                        symbol: view.model.lockedVoiceIds.includes(modelData.id) ? "lock.fill" : ""
                    }
                }
            }
            Caption {
                text: "Applies to new readings from Share, selected text, clipboard and files. "
                      + "You can still change the voice while listening."
            }
            ORVSwitch {
                id: enhance
                objectName: "settings-enhance"
                checkable: false
                checked: view.model.enhanceOn
                enabled: view.model.enhanceEnabled
                text: view.model.enhanceTitle
                onClicked: view.model.setEnhance(!checked)
                contentItem: Row {
                    leftPadding: enhance.indicator.width + enhance.spacing
                    spacing: 6
                    GlimraBulbGlyph {
                        anchors.verticalCenter: parent.verticalCenter
                        isOn: enhance.checked
                        size: 22
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: enhance.text
                        font: enhance.font
                        color: enhance.enabled ? Theme.primaryText : Theme.secondaryText
                    }
                }
                ORVToolTip {
                    text: "Enhance makes tables, code, and images easier to follow when read aloud."
                    visible: enhance.hovered
                }
            }
            EnhanceOffNotice {
                objectName: "settings-enhance-off-notice"
                visible: view.model.enhanceNoticeShown
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Text {
                    text: "Speed"
                    font.pixelSize: 13
                    color: Theme.primaryText
                }
                ORVSlider {
                    objectName: "settings-speed"
                    Layout.fillWidth: true
                    Accessible.name: "Speed"
                    from: view.model.slowestSpeed
                    to: view.model.fastestSpeed
                    stepSize: 0.25
                    snapMode: T.Slider.SnapAlways
                    value: view.model.speed
                    onMoved: view.model.speed = value
                }
                Text {
                    objectName: "settings-speed-text"
                    Layout.preferredWidth: 52
                    horizontalAlignment: Text.AlignRight
                    text: view.model.speedText
                    font.pixelSize: 13
                    color: Theme.primaryText
                }
            }
        }

        SettingsSection {
            Layout.fillWidth: true
            title: "Privacy"

            ORVButton {
                objectName: "settings-terms"
                text: "Terms and cloud processing\u2026"
                onClicked: view.termsRequested()
            }
            RowLayout {
                Layout.fillWidth: true
                RowLabel { text: "Auto-delete readings" }
                SettingsPicker {
                    objectName: "auto-delete"
                    Accessible.name: "Auto-delete readings"
                    model: view.model.autoDeleteOptions
                    textRole: "title"
                    valueRole: "raw"
                    value: view.model.autoDeletePolicy
                    onActivated: view.model.autoDeletePolicy = currentValue
                }
            }
            Caption {
                text: "Transcripts and audio are stored only on this computer and deleted automatically. "
                      + "You can also delete any reading immediately from Recent."
            }
            TrustLabel {}
        }

        SettingsSection {
            Layout.fillWidth: true
            title: "Account"

            RowLayout {
                objectName: "settings-signed-in"
                Layout.fillWidth: true
                visible: view.model.signedIn
                RowLabel { text: "Signed in as" }
                Text {
                    objectName: "settings-account-name"
                    text: view.model.accountName
                    font.pixelSize: 13
                    color: Theme.secondaryText
                    elide: Text.ElideMiddle
                    Layout.maximumWidth: 240
                }
            }
            ORVButton {
                objectName: "settings-sign-out"
                visible: view.model.signedIn
                text: "Sign out"
                onClicked: view.model.signOut()
            }
            ORVPrimaryButton {
                objectName: "settings-create-account"
                visible: !view.model.signedIn
                text: "Create free account\u2026"
                onClicked: view.model.createAccount()
            }
            Caption {
                objectName: "settings-session-only"
                visible: view.model.signInSessionOnly
                text: "Sign-in is kept for this session only: no keyring on this computer could store it."
            }
        }

        SettingsSection {
            Layout.fillWidth: true
            title: "Keyboard shortcut"

            HotkeySettingsRow {
                Layout.fillWidth: true
                presets: view.model.shortcutPresets
                preset: view.model.shortcutPreset
                warning: view.model.shortcutWarning
                onPresetChosen: rawValue => view.model.shortcutPreset = rawValue
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Theme.border
            }
            Text {
                Layout.fillWidth: true
                text: "Read selected text: select text in any app and press your Read Selection shortcut to hear it. "
                      + "Set it up once: Settings \u2192 Keyboard \u2192 Custom Shortcuts, with the command "
                      + "oravel --read-selection."
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Theme.secondaryText
            }
            ORVButton {
                objectName: "open-keyboard-settings"
                visible: view.model.keyboardSettingsShown
                text: "Open Keyboard Settings"
                onClicked: view.model.openKeyboardSettings()
            }
        }

        SettingsSection {
            Layout.fillWidth: true
            title: "Advanced"

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Text {
                    text: "Backend URL"
                    font.pixelSize: 13
                    color: Theme.primaryText
                }
                ORVTextField {
                    id: backendField
                    objectName: "backend-url"
                    Layout.fillWidth: true
                    Accessible.name: "Backend URL"
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                    // Applied on Return or when the field is left, never halfway through typing.
                    onEditingFinished: view.model.commitBackendAddress(text)
                }
            }
            Caption {
                objectName: "backend-refusal"
                visible: view.model.backendRefusal !== ""
                text: view.model.backendRefusal
                color: Theme.destructive
            }
            Caption { text: "Changing this address requires a new processing choice." }
        }
    }

    Connections {
        target: view.model
        function onBackendAddressChanged() { backendField.text = view.model.backendAddress }
    }
    Component.onCompleted: backendField.text = view.model.backendAddress
}
