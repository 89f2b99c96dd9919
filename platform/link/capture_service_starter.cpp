#include "platform/link/capture_service_starter.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace CaptureServiceStarter {

QStringList ServiceArguments(const QString& storeOption) {
    QStringList arguments{QStringLiteral("--settings")};
    if (!storeOption.isEmpty())
        arguments << QStringLiteral("--store") << QFileInfo(storeOption).absoluteFilePath();
    return arguments;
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
