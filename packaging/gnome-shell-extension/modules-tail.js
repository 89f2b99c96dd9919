
export default class QnViewFrontWindowExtension extends Extension {
    enable() {
        this._parts = new QnViewExtension();
        this._parts.enable();
    }

    disable() {
        this._parts.disable();
        this._parts = null;
    }
}
