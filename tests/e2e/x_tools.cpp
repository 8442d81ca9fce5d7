// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "x_tools.h"

#include "child_process.h"

#include <QDeadlineTimer>
#include <QMap>
#include <QRegularExpression>
#include <QThread>
#include <chrono>

namespace xtools {

namespace {

const QString xdotool = QStringLiteral("xdotool");

QStringList pointArguments(QPoint point) {
    return {QString::number(point.x()), QString::number(point.y())};
}

} // namespace

std::optional<QByteArray> run(const QString& program, const QStringList& arguments, int timeoutMs) {
    const support::Finished finished =
        support::runToEnd(program, arguments, std::chrono::milliseconds(timeoutMs));
    if (!finished.ended || finished.exitCode != 0) {
        return std::nullopt;
    }
    return finished.output;
}

bool available(const QString& program) {
    return support::runToEnd(program, {QStringLiteral("--version")}, std::chrono::seconds(5))
        .startError.isEmpty();
}

std::optional<QString> findWindow(qint64 pid, const QString& title, int timeoutMs) {
    const QString pattern = QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
    const QDeadlineTimer deadline(timeoutMs);
    do {
        const auto found =
            run(xdotool,
                {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"), pattern},
                5000);
        if (found) {
            const QStringList ids = QString::fromLatin1(*found).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (ids.size() == 1) {
                return ids.front();
            }
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

std::optional<QRect> windowGeometry(const QString& windowId) {
    const auto output =
        run(xdotool, {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), windowId});
    if (!output) {
        return std::nullopt;
    }
    // Lines "KEY=value": WINDOW, X, Y, WIDTH, HEIGHT, SCREEN.
    QMap<QString, int> values;
    for (const QString& line : QString::fromLatin1(*output).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const auto equals = line.indexOf(QLatin1Char('='));
        bool ok = false;
        const int value = line.mid(equals + 1).toInt(&ok);
        if (equals > 0 && ok) {
            values.insert(line.left(equals), value);
        }
    }
    const QStringList keys{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("WIDTH"),
                           QStringLiteral("HEIGHT")};
    for (const QString& key : keys) {
        if (!values.contains(key)) {
            return std::nullopt;
        }
    }
    return QRect(values.value(keys[0]), values.value(keys[1]), values.value(keys[2]), values.value(keys[3]));
}

bool movePointer(QPoint screenPoint) {
    return run(xdotool, QStringList{QStringLiteral("mousemove"), QStringLiteral("--sync")} +
                            pointArguments(screenPoint))
        .has_value();
}

bool click(QPoint screenPoint) {
    return run(xdotool, QStringList{QStringLiteral("mousemove"), QStringLiteral("--sync")} +
                            pointArguments(screenPoint) +
                            QStringList{QStringLiteral("click"), QStringLiteral("1")})
        .has_value();
}

bool replaceFieldText(QPoint screenPoint, const QString& text) {
    // The keys go to the window under the pointer: with no window manager the X focus follows it.
    return click(screenPoint) &&
           run(xdotool, {QStringLiteral("key"), QStringLiteral("ctrl+a")}).has_value() &&
           run(xdotool, {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text})
               .has_value();
}

std::optional<QImage> captureWindow(const QString& windowId, const QString& path) {
    if (!run(QStringLiteral("import"), {QStringLiteral("-silent"), QStringLiteral("-window"), windowId,
                                        QStringLiteral("png:") + path})) {
        return std::nullopt;
    }
    QImage image(path);
    if (image.isNull()) {
        return std::nullopt;
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace xtools
