#pragma once
// Setting capturing up from the viewer: the setup line to the capture service when one listens; when none
// does, the service program beside the viewer is started on its own, with its settings open. And the
// service started again, when it is set to start at login but does not run: through the user's systemd
// where its unit is enabled (so that it is brought back should it fail again), else the program beside
// the viewer.
#include "platform/link/capture_service_link.h"

#include <QString>
#include <QStringList>

namespace CaptureServiceStarter {

inline constexpr const char* ProgramName = "qnview-capture";
inline constexpr const char* UnitName = "qnview-capture.service";

enum class Outcome {
    Sent,       // a running service took the line
    Started,    // no service listened; the program was started with its settings open
    NotStarted, // no service listened, and the program is missing or could not be started
    NotTaken,   // a service listens but did not take the line in time
};

struct Request {
    QString runtimeFolder; // where the service's socket lives
    QString programFolder; // the viewer's folder, where the service program lies beside it
    QString storeOption;   // the viewer's --store, passed on so that both use the same store; or empty
};

// The service's command line: its settings open at start, and the viewer's --store when it has one.
QStringList ServiceArguments(const QString& storeOption);

Outcome RequestCaptureSetup(const Request& request);

// Where "Start at login" is kept: <config folder>/autostart/qnview-capture.desktop, and the user's
// enablement of the systemd user unit, <config folder>/systemd/user/graphical-session.target.wants/
// qnview-capture.service.
QString AutostartEntryPath();
QString UnitEnablementPath();
// Either is there.
bool ServiceSetToRun();
// Starts the service without its settings: systemctl --user start where the unit is enabled and systemctl is
// there, else the program beside the viewer (with the viewer's --store). Started or NotStarted.
Outcome StartService(const Request& request);

} // namespace CaptureServiceStarter
