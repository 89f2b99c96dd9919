
function init() {
    return new QnViewExtension();
}
