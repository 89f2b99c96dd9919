
function init() {
    return new FrontWindowReporter();
}
