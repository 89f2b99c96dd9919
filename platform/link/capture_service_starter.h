#pragma once
// Setting capturing up from the viewer: the setup line to the capture service when one listens; when none
// does, the service program beside the viewer is started on its own, with its settings open.
#include "platform/link/capture_service_link.h"

#include <QString>
#include <QStringList>

namespace CaptureServiceStarter {

inline constexpr const char* ProgramName = "qnview-capture";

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

} // namespace CaptureServiceStarter
