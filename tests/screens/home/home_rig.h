#pragma once
// A home page state over a signed-in controller: the development server
// behind the counting proxy (tests/controller), scripted prompts, and a
// reader for the page's rows.
#include "controller_fixture.h"
#include "scripted_prompts.h"

#include <QBuffer>
#include <QImage>

namespace velkari::test {

template <typename State> struct HomeRig {
    ControllerFixture fx;
    ScriptedPrompts prompts;
    State state;

    explicit HomeRig(bool seedDemo = false)
        : fx(seedDemo)
    {
    }

    // Signs in and hands the controller to the page, as its view would.
    void signIn(const Account &account)
    {
        fx.startSignedIn(account);
        state.setController(fx.controller.get());
        state.setPrompts(&prompts);
    }

    int requests(const QString &prefix) const { return fx.proxy->count(prefix); }
};

// A small real PNG.
inline PickedFile pngFile(const QString &name = QStringLiteral("kapak.png"))
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(255, 106, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return PickedFile{name, bytes};
}

} // namespace velkari::test
