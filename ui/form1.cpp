// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "form1.h"

#include "artwork.h"
#include "form1_layout.h"
#include "panel/relay_box_name.h"
#include "relay_check_box.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QWindow>
#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

namespace ui {

namespace {

QWidget* createControl(const ControlSpec& spec, QWidget* container) {
    const QString text = qText(spec.text);
    switch (spec.kind) {
    case ControlKind::frame:
        return new QGroupBox(text, container);
    case ControlKind::checkBox: {
        auto* box = new RelayCheckBox(container);
        box->setCaptionText(text);
        return box;
    }
    case ControlKind::label: {
        auto* label = new QLabel(container);
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setAlignment(qtAlignment(spec.alignment));
        return label;
    }
    case ControlKind::textBox: {
        auto* edit = new QLineEdit(text, container);
        edit->setEchoMode(spec.echo == Echo::masked ? QLineEdit::Password : QLineEdit::Normal);
        edit->setAlignment(qtAlignment(spec.alignment));
        return edit;
    }
    case ControlKind::pushButton: {
        auto* button = new QPushButton(text, container);
        // Outside a dialog a push button takes Enter only when it is an auto-default button.
        button->setAutoDefault(true);
        return button;
    }
    case ControlKind::pictureBox: {
        auto* picture = new QLabel(container);
        picture->setAlignment(Qt::AlignCenter);
        picture->setFocusPolicy(Qt::TabFocus);
        return picture;
    }
    }
    throw std::logic_error("unknown control kind");
}

// The text boxes lie on the window and their caption labels in the Settings frame, so Qt finds no
// buddy to name them after: each is named after its label's text.
struct CaptionLabel {
    std::string_view control;
    std::string_view label;
};
constexpr std::array captionLabels{
    CaptionLabel{"ipTextBox", "Label1"},
    CaptionLabel{"portTextBox", "Label2"},
    CaptionLabel{"passwordTextBox", "Label3"},
};

} // namespace

Form1::Form1(const device::HttpClient& client, QWidget* parent)
    : QWidget(parent)
    , controller_(*this, client, &freeze_) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(qText(ui::windowTitle));
    setWindowIcon(panelIcon());
    resize(clientSize);

    buildControls();
    ipTextBox_ = control<QLineEdit>("ipTextBox");
    portTextBox_ = control<QLineEdit>("portTextBox");
    passwordTextBox_ = control<QLineEdit>("passwordTextBox");
    statusLabel_ = control<QLabel>("statusLabel");
    picture1_ = control<QLabel>("Picture1");
    for (panel::RelayIndex relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        relayBox(relay) = control<RelayCheckBox>(panel::relayBoxName(relay));
    }
    showBanner();
    setTabOrderFromTable();
    nameForScreenReaders();
    connectEvents();
}

template <typename Control> Control* Form1::control(std::string_view name) const {
    auto* found = findChild<Control*>(qText(name));
    if (found == nullptr) {
        throw std::logic_error("Form1 has no control named " + std::string(name));
    }
    return found;
}

void Form1::buildControls() {
    for (const ControlSpec& spec : form1Controls()) {
        QWidget* container =
            spec.container.empty() ? static_cast<QWidget*>(this) : control<QGroupBox>(spec.container);
        QWidget* widget = createControl(spec, container);
        widget->setObjectName(qText(spec.name));
        widget->setGeometry(pixelRect(spec));
        // The text boxes and the button lie inside the Settings frame's area but belong to the window.
        if (container == this && spec.kind != ControlKind::frame) {
            widget->raise();
        }
    }
}

void Form1::setTabOrderFromTable() {
    std::vector<ControlSpec> specs(form1Controls().begin(), form1Controls().end());
    std::ranges::sort(specs, {}, &ControlSpec::tabIndex);
    std::vector<QWidget*> focusable;
    for (const ControlSpec& spec : specs) {
        auto* widget = control<QWidget>(spec.name);
        if ((widget->focusPolicy() & Qt::TabFocus) != 0) {
            focusable.push_back(widget);
        }
    }
    for (std::size_t i = 1; i < focusable.size(); ++i) {
        setTabOrder(focusable[i - 1], focusable[i]);
    }
    if (!focusable.empty()) {
        focusable.front()->setFocus();
    }
}

// What a screen reader announces beyond the controls' own texts. The status line keeps no name of
// its own, so that its text is what is read.
void Form1::nameForScreenReaders() {
    for (const CaptionLabel& pair : captionLabels) {
        control<QWidget>(pair.control)->setAccessibleName(control<QLabel>(pair.label)->text());
    }
    statusLabel_->setAccessibleDescription(QStringLiteral("Status"));
    picture1_->setAccessibleName(QStringLiteral("16 Relays"));
    // Relay boxes are named by their captions, which the module may repeat or leave empty.
    for (panel::RelayIndex relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        relayBox(relay)->setAccessibleDescription(QStringLiteral("Relay %1").arg(relay));
    }
}

void Form1::connectEvents() {
    auto* refresh = control<QPushButton>("connectButton");
    connect(refresh, &QPushButton::clicked, this, [this] { controller_.onConnectButtonClick(); });
    // Enter in a settings field presses Refresh, as after typing a new address one expects.
    for (QLineEdit* field : {ipTextBox_, portTextBox_, passwordTextBox_}) {
        connect(field, &QLineEdit::returnPressed, refresh, &QPushButton::click);
    }
    // The state signal comes for the program's changes as for the user's: the controller's userClick
    // guard tells them apart.
    for (panel::RelayIndex relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        connect(relayBox(relay), stateChangedSignal, this,
                [this, relay] { controller_.onRelayClick(relay); });
    }
}

void Form1::raiseLoad() {
    controller_.onLoad();
}

std::string Form1::ipText() const {
    return ipTextBox_->text().toStdString();
}

std::string Form1::portText() const {
    return portTextBox_->text().toStdString();
}

std::string Form1::passwordText() const {
    return passwordTextBox_->text().toStdString();
}

void Form1::setStatusText(std::string_view text) {
    statusLabel_->setText(qText(text));
}

// By the relay's number, not by a search of the widget tree: findChild for each of an update pass's 16
// lookups takes a Refresh past its instruction guard.
panel::RelayBox* Form1::findRelayBox(std::string_view name) {
    const auto relay = panel::relayOfBoxName(name);
    return relay ? relayBox(*relay) : nullptr;
}

RelayCheckBox*& Form1::relayBox(panel::RelayIndex relay) {
    return relayBoxes_.at(static_cast<std::size_t>(relay - device::firstRelay));
}

void Form1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    showBanner();
    if (QWindow* window = windowHandle()) {
        connect(window, &QWindow::screenChanged, this, &Form1::showBanner, Qt::UniqueConnection);
    }
}

// The banner is drawn for the screen's pixel ratio, so it is fetched again when that changes.
void Form1::showBanner() {
    const qreal ratio = devicePixelRatioF();
    if (ratio == bannerRatio_) {
        return;
    }
    picture1_->setPixmap(bannerPixmap(ratio));
    bannerRatio_ = ratio;
}

} // namespace ui
