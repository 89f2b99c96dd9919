
export default class QnViewFrontWindowExtension extends Extension {
    enable() {
        this._reporter = new FrontWindowReporter();
        this._reporter.enable();
    }

    disable() {
        this._reporter.disable();
        this._reporter = null;
    }
}
