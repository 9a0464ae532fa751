#pragma once

// The whole client started headless through its own start-up, signed in with
// the account its wrapper script provisioned:
//   TESSARIN_BENCH_PORT, TESSARIN_BENCH_USER, TESSARIN_BENCH_PASSWORD,
//   TESSARIN_BENCH_MASTER (the safe's master password), TESSARIN_BENCH_HOST

#include "BenchEnv.h"
#include "app/ConnectionAttempt.h"
#include "app/MainFrame.h"
#include "app/TessarinDesktopApp.h"
#include "platform/OneInstance.h"
#include "platform/Registry.h"
#include "workspace/TessarinDesktopView.h"

#include <QSettings>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CBenchClient
{
public:
    // Settings go to a private folder; call before the client is started.
    explicit CBenchClient(std::string benchName)
        : m_name(std::move(benchName))
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_scratch.path());
    }

    // Signs in and shows the main window in the list presentation, sized as a
    // person's window would be. onSignedIn runs once the server has accepted
    // the sign-in. Gives the process's exit code: 0 when the client runs.
    int Start(const std::function<void()>& onSignedIn = {})
    {
        ConnectionFields fields;
        fields.host = Env("TESSARIN_BENCH_HOST", "127.0.0.1");
        fields.port = static_cast<uint16_t>(std::atoi(Env("TESSARIN_BENCH_PORT", "0").c_str()));
        fields.userName = Env("TESSARIN_BENCH_USER");
        fields.password = Env("TESSARIN_BENCH_PASSWORD");
        fields.masterPassword = Env("TESSARIN_BENCH_MASTER");
        if (fields.port == 0 || fields.userName.empty()) {
            std::fprintf(stderr,
                         "%s: set TESSARIN_BENCH_PORT, TESSARIN_BENCH_USER, TESSARIN_BENCH_PASSWORD and "
                         "TESSARIN_BENCH_MASTER (bench/%s.sh does)\n",
                         m_name.c_str(), m_name.c_str());
            return 2;
        }

        m_app = std::make_unique<CTessarinDesktopApp>(QStringList());
        m_app->SetInstanceChannel(
            std::make_unique<COneInstance>(m_scratch.filePath(QStringLiteral("channel"))));
        m_app->SetWorkArea(QRect(0, 0, 1280, 800));
        m_app->SetSignInHandler([this, fields, onSignedIn]() -> std::optional<std::string> {
            CRegistry settings;
            if (const int result = CConnectionAttempt::Run(fields, settings, true); result != 0) {
                std::fprintf(stderr, "%s: sign-in failed with %d\n", m_name.c_str(), result);
                return std::nullopt;
            }
            if (onSignedIn)
                onSignedIn();
            return fields.userName;
        });
        if (!m_app->InitInstance()) {
            std::fprintf(stderr, "%s: the client did not start\n", m_name.c_str());
            return 1;
        }
        m_app->GetMainFrame()->resize(1180, 720);
        return 0;
    }

    // False, with a message, when the user's saved presentation is not the list.
    bool ShowsTheList()
    {
        if (View().GetPresentation() == CTessarinDesktopView::List)
            return true;
        std::fprintf(stderr, "%s: the user's saved presentation is not the list\n", m_name.c_str());
        return false;
    }

    CTessarinDesktopApp& App() { return *m_app; }
    CTessarinDesktopView& View()
    {
        return static_cast<CTessarinDesktopView&>(*m_app->GetMainFrame()->GetView());
    }

private:
    std::string m_name;
    QTemporaryDir m_scratch;
    std::unique_ptr<CTessarinDesktopApp> m_app;
};
