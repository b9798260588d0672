// Where the letters windows are opened from.

#include "letters/commands.h"

#include "core/commands.h"
#include "core/datamod.h"
#include "core/main.h"
#include "letters/frmEmail.h"
#include "letters/lettercaptions.h"
#include "letters/lettercommands.h"
#include "letters/letterwizard.h"
#include "letters/wp1.h"
#include "platform/ui/modal.h"

#include <QComboBox>

namespace letters {

void attachCommands(Tmainform& main)
{
    // The main window holds the modeless letters window until that very
    // window closes for good; a modal one closing leaves it alone.
    TWPForm::Closed = [&main](TWPForm* window) {
        if (main.LettersWindow == window)
            main.LettersWindow = nullptr;
    };

    const QList<LetterType>& types = letterTypes();
    for (qsizetype i = 0; i < types.size(); ++i) {
        const LetterTemplates templates = letterTemplates()[i];
        const QString handler = QString::fromUtf8(types[i].letterHandler);
        if (handler == QLatin1String("Consultant1Click"))
            main.SetCommandAction(handler, [&main] { ConsultantLetter(main); });
        else
            main.SetCommandAction(handler, [&main, templates] { ClientLetter(main, templates.merged); });
        main.SetCommandAction(QString::fromUtf8(types[i].templateHandler), [templates] { EditTemplate(templates.edited); });
    }
    main.SetCommandAction(QStringLiteral("ViewPatientLetters1Click"), [&main] { ViewPatientLetters(main); });
    main.SetCommandAction(QStringLiteral("Edituserdefinedlettertitles1Click"), [&main] {
        TEditlettertitles titles(&main);
        ui::execModal(titles);
    });
    main.SetCommandAction(QStringLiteral("ToolButton8Click"), [&main] { WordProcessor(main); });
    main.SetCommandAction(QStringLiteral("ToolButton24Click"), [] { GroupLetter(); });
    main.SetCommandAction(QStringLiteral("SetupLettersDirectory1Click"), [] { RunLettersWizard(); });
    main.RunLettersWizard = [] { RunLettersWizard(); };
    // The toolbar's "Email".
    main.SetCommandAction(QStringLiteral("ToolButton38Click"), [&main] {
        TfrmPatientEmail email(&main);
        ui::execModal(email);
    });

    // The letters combo box of the toolbar: on while a client is current.
    main.ComboBox2->setProperty("available", true);
    main.ComboBox2->setEnabled(DataModule2 && DataModule2->Patient_search.isOpen());
    QObject::connect(main.ComboBox2, &QComboBox::activated, &main, [&main](int index) { ComboBox2Click(main, index); });
}

}  // namespace letters
