#include "platform/link/capture_service_starter.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace CaptureServiceStarter {

namespace {

QString ConfigFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QStringList StoreArguments(const QString& storeOption) {
    if (storeOption.isEmpty())
        return {};
    return {QStringLiteral("--store"), QFileInfo(storeOption).absoluteFilePath()};
}

} // namespace

QStringList ServiceArguments(const QString& storeOption) {
    return QStringList{QStringLiteral("--settings")} + StoreArguments(storeOption);
}

QString AutostartEntryPath() {
    return ConfigFolder() + QStringLiteral("/autostart/qnview-capture.desktop");
}

QString UnitEnablementPath() {
    return ConfigFolder() + QStringLiteral("/systemd/user/graphical-session.target.wants/") + QLatin1String(UnitName);
}

bool ServiceSetToRun() {
    return QFileInfo::exists(AutostartEntryPath()) || QFileInfo(UnitEnablementPath()).isSymLink();
}

// Detached: systemctl waits for the start, and the viewer does not. The unit runs the service without a
// --store, so a viewer with a store of its own starts the program itself.
Outcome StartService(const Request& request) {
    const QString systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (request.storeOption.isEmpty() && QFileInfo(UnitEnablementPath()).isSymLink() && !systemctl.isEmpty() &&
        QProcess::startDetached(systemctl, {QStringLiteral("--user"), QStringLiteral("start"), QLatin1String(UnitName)},
                                QDir::homePath()))
        return Outcome::Started;
    const QString program = request.programFolder + QLatin1Char('/') + QLatin1String(ProgramName);
    if (!QFileInfo(program).isExecutable())
        return Outcome::NotStarted;
    return QProcess::startDetached(program, StoreArguments(request.storeOption), QDir::homePath()) ? Outcome::Started
                                                                                                  : Outcome::NotStarted;
}

Outcome RequestCaptureSetup(const Request& request) {
    switch (CaptureServiceLink::RequestCaptureSetup(request.runtimeFolder)) {
    case CaptureServiceLink::Delivery::Sent:
        return Outcome::Sent;
    case CaptureServiceLink::Delivery::NotTaken:
        return Outcome::NotTaken;
    case CaptureServiceLink::Delivery::NoService:
        break;
    }
    // Started detached from an argument list (no shell reads the folder names), so that the service
    // outlives the viewer, which ends right after this; in the home folder, so that it holds no other
    // folder busy.
    const QString program = request.programFolder + QLatin1Char('/') + QLatin1String(ProgramName);
    if (!QFileInfo(program).isExecutable())
        return Outcome::NotStarted;
    return QProcess::startDetached(program, ServiceArguments(request.storeOption), QDir::homePath())
               ? Outcome::Started
               : Outcome::NotStarted;
}

} // namespace CaptureServiceStarter
