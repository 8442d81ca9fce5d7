// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "plain_window.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace bench {
namespace {

struct Place {
    int left;
    int top;
    int width;
    int height;
};

// In pixels, relays 1 … 16 column by column, as the panel's window has them.
constexpr std::array<Place, 16> relayPlaces{{
    {16, 32, 89, 25},
    {16, 72, 105, 21},
    {16, 104, 113, 33},
    {16, 144, 97, 25},
    {136, 32, 81, 25},
    {136, 64, 105, 33},
    {136, 104, 113, 33},
    {136, 144, 97, 29},
    {264, 32, 89, 25},
    {264, 64, 81, 41},
    {264, 112, 81, 17},
    {264, 144, 65, 33},
    {376, 32, 73, 25},
    {376, 72, 89, 25},
    {376, 104, 89, 33},
    {376, 144, 81, 33},
}};

void place(QWidget* widget, Place where) {
    widget->setGeometry(where.left, where.top, where.width, where.height);
}

} // namespace

PlainWindow::PlainWindow() {
    setWindowTitle(QStringLiteral("Quorvane IP 16 Relays"));
    resize(766, 245);

    auto* relays = new QGroupBox(QStringLiteral("Relays"), this);
    place(relays, {8, 8, 497, 193});
    for (std::size_t i = 0; i < relayBoxes_.size(); ++i) {
        relayBoxes_.at(i) = new QCheckBox(QStringLiteral("Check%1").arg(i == 0 ? 1 : i), relays);
        place(relayBoxes_.at(i), relayPlaces.at(i));
    }

    auto* settings = new QGroupBox(QStringLiteral("Settings"), this);
    place(settings, {520, 8, 241, 193});
    const std::array<std::pair<const char*, Place>, 3> captions{
        {{"IP", {32, 24, 57, 17}}, {"Port", {32, 56, 57, 17}}, {"Password", {16, 88, 73, 17}}}};
    for (const auto& [text, where] : captions) {
        auto* label = new QLabel(QString::fromLatin1(text), settings);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        place(label, where);
    }

    place(new QLineEdit(QStringLiteral("127.0.0.1"), this), {616, 32, 121, 25});
    place(new QLineEdit(QStringLiteral("6363"), this), {616, 64, 121, 25});
    auto* password = new QLineEdit(QStringLiteral("relay"), this);
    password->setEchoMode(QLineEdit::Password);
    place(password, {616, 96, 121, 25});
    auto* button = new QPushButton(QStringLiteral("Refresh"), this);
    place(button, {536, 136, 201, 49});
    button->setFocus();

    auto* status = new QLabel(this);
    status->setAlignment(Qt::AlignCenter);
    place(status, {168, 216, 585, 17});
    place(new QLabel(this), {8, 208, 145, 33});
}

void PlainWindow::show(const RelayFaces& faces) {
    for (std::size_t i = 0; i < relayBoxes_.size(); ++i) {
        QCheckBox* box = relayBoxes_.at(i);
        const RelayFace& face = faces.at(i);
        if (box->text() != face.caption) {
            box->setText(face.caption);
        }
        if (box->checkState() != face.state) {
            box->setCheckState(face.state);
        }
    }
}

} // namespace bench
