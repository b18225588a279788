#include "openidwindows/OpenIdBrowserDialog.h"

#include <QChildEvent>
#include <QHBoxLayout>
#include <QVariantList>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWheelEvent>

#include "auth/OpenIDManager.h"
#include "host/Deployment.h"
#include "openidwindows/OpenIdBrowserEvents.h"

namespace {

// The scrolling element's heights: what the window shows and the whole.
constexpr const char* kMetricsScript =
    "(function () { var e = document.scrollingElement || document.documentElement;"
    " return e ? [e.clientHeight, e.scrollHeight] : [0, 0]; })()";

OpenIdScroll::Action ActionOf(int sliderAction)
{
    switch (sliderAction) {
    case QAbstractSlider::SliderSingleStepSub: return OpenIdScroll::Action::LineUp;
    case QAbstractSlider::SliderSingleStepAdd: return OpenIdScroll::Action::LineDown;
    case QAbstractSlider::SliderPageStepSub: return OpenIdScroll::Action::PageUp;
    case QAbstractSlider::SliderPageStepAdd: return OpenIdScroll::Action::PageDown;
    case QAbstractSlider::SliderToMinimum: return OpenIdScroll::Action::Top;
    case QAbstractSlider::SliderToMaximum: return OpenIdScroll::Action::Bottom;
    default: return OpenIdScroll::Action::Thumb;
    }
}

}  // namespace

OpenIdBrowserDialog::OpenIdBrowserDialog(OpenIDManager& manager, const std::string& url, QWidget* parent)
    : QDialog(parent), manager_(manager), url_(url), view_(new QWebEngineView(this)), bar_(Qt::Vertical, this)
{
    setWindowTitle(QString::fromLatin1(kCaption));
    resize(kWidth, kHeight);

    // A profile of the window's own, so its user agent is the window's alone.
    // The page owns it, so the profile goes only after the page that uses it.
    auto* profile = new QWebEngineProfile();
    profile->setHttpUserAgent(QString::fromLatin1(kUserAgent));
    page_ = new OpenIdBrowserEvents(CurrentDeployment().openIdExternalFragments, profile, view_);
    profile->setParent(page_);
    // The window's scroll bar takes the place of the page's.
    page_->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    view_->setPage(page_);
    view_->setObjectName("1121");
    view_->installEventFilter(this);
    for (QWidget* child : view_->findChildren<QWidget*>())
        child->installEventFilter(this);

    bar_.setObjectName("1122");
    bar_.setRange(OpenIdScroll::kMinimum, OpenIdScroll::kMaximum);
    bar_.setPageStep(scroll_.Page());
    bar_.setValue(scroll_.Position());
    bar_.installEventFilter(this);
    connect(&bar_, &QAbstractSlider::actionTriggered, this, &OpenIdBrowserDialog::OnScrollAction);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_, 1);
    layout->addWidget(&bar_);

    timer_.setInterval(kTimerMs);
    connect(&timer_, &QTimer::timeout, this, &OpenIdBrowserDialog::OnTimer);
}

OpenIdBrowserDialog::~OpenIdBrowserDialog()
{
    // The page first, while the window's members its answers touch are there.
    delete view_;
    if (opened_)
        manager_.BrowserDestroyed();
}

void OpenIdBrowserDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (opened_)
        return;
    opened_ = true;
    timer_.start();
    view_->load(QUrl(QString::fromStdString(url_)));
    manager_.BrowserOpened();
}

void OpenIdBrowserDialog::OnTimer()
{
    if (manager_.BrowserTimerTick()) {
        timer_.stop();
        done(0);
        return;
    }
    page_->runJavaScript(QString::fromLatin1(kMetricsScript), [this](const QVariant& result) {
        const QVariantList heights = result.toList();
        if (heights.size() != 2)
            return;
        scroll_.SetMetrics(heights[0].toLongLong(), heights[1].toLongLong());
        if (heights[1].toLongLong() > 0)
            scrollHeight_ = heights[1].toLongLong();
        bar_.setPageStep(scroll_.Page());
    });
}

void OpenIdBrowserDialog::OnScrollAction(int action)
{
    // The bar has moved its slider for the action already; the window's
    // arithmetic decides where it ends up.
    const int before = scroll_.Position();
    bar_.setSliderPosition(scroll_.Apply(ActionOf(action), bar_.sliderPosition()));
    if (scroll_.Position() != before)
        ScrollPage();
}

void OpenIdBrowserDialog::ScrollPage()
{
    page_->runJavaScript(QStringLiteral("window.scrollTo(0, %1)").arg(scroll_.ScrollTarget(scrollHeight_)));
}

bool OpenIdBrowserDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The engine draws into child widgets it makes as it goes; the wheel
    // over any of them pages like the wheel over the bar.
    if (event->type() == QEvent::ChildAdded) {
        if (auto* child = static_cast<QChildEvent*>(event)->child(); child->isWidgetType())
            child->installEventFilter(this);
    } else if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
               event->type() == QEvent::KeyPress) {
        // The player's own press: a page cannot make one.
        if (watched != &bar_)
            page_->NotePlayerInput();
    } else if (event->type() == QEvent::Wheel) {
        const int before = scroll_.Position();
        bar_.setValue(scroll_.Wheel(static_cast<QWheelEvent*>(event)->angleDelta().y()));
        if (scroll_.Position() != before)
            ScrollPage();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
