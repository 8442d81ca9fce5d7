// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

// What the panel's window should look like, for the end-to-end tests that compare the real window
// with it: a window of the same class on the same X server with the same fonts, never shown.
//
//   render-window [--document FILE] [--status TEXT] OUTPUT.png
// applies the state document (as Refresh does; the window's own Load is never raised, so the box
// changes send nothing), sets the status line, writes the window's pixels to OUTPUT.png and prints
// each relay box's caption, whether it is ticked and where its check mark square is as the style
// lays it out (x, y, width, height on the window), one JSON object.
//
//   render-window --arrow
// shows a small window that has Qt's plain arrow pointer from its creation, until it is ended: what
// the pointer over an idle panel looks like on this server.

#include "panel/panel_controller.h"
#include "panel/relay_box_name.h"
#include "ui/form1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStyle>
#include <QStyleOptionButton>
#include <cstdio>

namespace {

QJsonObject relayBox(QWidget& form, int relay) {
    auto* box = form.findChild<QAbstractButton*>(
        QString::fromLatin1(panel::relayBoxName(static_cast<device::RelayIndex>(relay))));
    if (box == nullptr) {
        return {};
    }
    QStyleOptionButton option;
    option.initFrom(box);
    QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    indicator.moveTopLeft(box->mapTo(&form, indicator.topLeft()));
    return {{QStringLiteral("caption"), box->text()},
            {QStringLiteral("checked"), box->isChecked()},
            {QStringLiteral("indicator"),
             QJsonArray{indicator.x(), indicator.y(), indicator.width(), indicator.height()}}};
}

int render(const QString& documentPath, const QString& status, const QString& output) {
    ui::Form1 form;
    if (!documentPath.isEmpty()) {
        QFile document(documentPath);
        if (!document.open(QIODevice::ReadOnly)) {
            std::fputs("render-window: cannot read the document\n", stderr);
            return 1;
        }
        panel::PanelController(form).updateValues(QString::fromUtf8(document.readAll()));
    }
    form.setStatusText(status.toStdString());
    if (!form.grab().toImage().convertToFormat(QImage::Format_RGB32).save(output, "PNG")) {
        std::fputs("render-window: cannot write the picture\n", stderr);
        return 1;
    }
    QJsonArray relays;
    for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        relays.append(relayBox(form, relay));
    }
    const QByteArray json = QJsonDocument(QJsonObject{{QStringLiteral("relays"), relays}}).toJson();
    return std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), stdout) ==
                   static_cast<std::size_t>(json.size())
               ? 0
               : 1;
}

} // namespace

int main(int argc, char** argv) {
    const QApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption document(QStringLiteral("document"), QStringLiteral("state document"),
                                      QStringLiteral("file"));
    const QCommandLineOption status(QStringLiteral("status"), QStringLiteral("status line"),
                                    QStringLiteral("text"));
    const QCommandLineOption arrow(QStringLiteral("arrow"), QStringLiteral("show the plain pointer"));
    parser.addOptions({document, status, arrow});
    parser.process(application);
    if (parser.isSet(arrow)) {
        QWidget window;
        window.setWindowTitle(QStringLiteral("render-window arrow"));
        window.setCursor(Qt::ArrowCursor);
        window.setGeometry(1100, 600, 120, 120);
        window.show();
        return QApplication::exec();
    }
    if (parser.positionalArguments().size() != 1) {
        std::fputs("usage: render-window [--document FILE] [--status TEXT] OUTPUT.png | --arrow\n", stderr);
        return 2;
    }
    return render(parser.value(document), parser.value(status), parser.positionalArguments().front());
}
