// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "plain_window.h"

#include "panel/relay_box_name.h"
#include "ui/form1_layout.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace bench {
namespace {

// The stock Qt widget for a control of the table. The window's own factory (ui/form1.cpp) makes the
// panel's widgets, which this floor is measured without, so it stays apart.
QWidget* plainControl(const ui::ControlSpec& spec, QWidget* container) {
    // The container becomes the Qt parent, which owns the new widget and deletes it; nothing here
    // frees one.
    const QString text = ui::qText(spec.text);
    switch (spec.kind) {
    case ui::ControlKind::frame:
        return new QGroupBox(text, container);
    case ui::ControlKind::checkBox:
        return new QCheckBox(text, container);
    case ui::ControlKind::textBox: {
        auto* edit = new QLineEdit(text, container);
        edit->setEchoMode(spec.echo == ui::Echo::masked ? QLineEdit::Password : QLineEdit::Normal);
        return edit;
    }
    case ui::ControlKind::pushButton:
        return new QPushButton(text, container);
    // Both kinds leave the switch and share the QLabel below, so a picture box is a label without
    // a picture.
    case ui::ControlKind::label:
    case ui::ControlKind::pictureBox:
        break;
    }
    auto* label = new QLabel(text, container);
    label->setAlignment(ui::qtAlignment(spec.alignment));
    return label;
}

} // namespace

PlainWindow::PlainWindow() {
    setWindowTitle(ui::qText(ui::windowTitle));
    resize(ui::clientSize);
    for (const ui::ControlSpec& spec : ui::form1Controls()) {
        // An empty container name means the window itself. Any other is looked up by object name
        // among the widgets made so far, so a frame's row must come before the rows of the
        // controls inside it.
        QWidget* container = spec.container.empty() ? this : findChild<QWidget*>(ui::qText(spec.container));
        QWidget* widget = plainControl(spec, container);
        widget->setObjectName(ui::qText(spec.name));
        widget->setGeometry(ui::pixelRect(spec));
        if (const auto relay = panel::relayOfBoxName(spec.name)) {
            // The first relay lands at index 0. The cast is unchecked, so a row with a relay box
            // name must be of the checkBox kind.
            relayBoxes_.at(static_cast<std::size_t>(*relay - device::firstRelay)) =
                static_cast<QCheckBox*>(widget);
        }
        if (spec.kind == ui::ControlKind::pushButton) {
            widget->setFocus();
        }
    }
}

void PlainWindow::show(const RelayFaces& faces) {
    for (std::size_t i = 0; i < relayBoxes_.size(); ++i) {
        QCheckBox* box = relayBoxes_.at(i);
        const RelayFace& face = faces.at(i);
        if (box->text() != face.caption) {
            box->setText(face.caption);
        }
        // After a click the box already holds its new state, so a face that agrees with it causes
        // no second write.
        if (box->checkState() != face.state) {
            box->setCheckState(face.state);
        }
    }
}

} // namespace bench
