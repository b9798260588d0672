/*
 * Holds the fixed table of grids and answers from it whatever saving, listing or loading a filter
 * needs to know. The lookups go through gridIdentity, and each caller copes with its null. For a
 * load, filterLoadRefusal decides whether the user may go on, and readFilterSnapshot turns the
 * stored bytes into a layout for that grid alone.
 */
#include "core/gridfilters.h"

#include "core/main.h"

const char* const UnreadableFilterText =
    "This grid filter cannot be used: it is damaged, was saved by another version of Kestrix or belongs to "
    "another grid.\rThe grid has been left as it was.";

const std::vector<GridIdentity>& gridIdentities()
{
    using P = Tmainform::Page;
    // Built at the first call and constant afterwards, so pointers handed out by gridIdentity stay
    // valid. The lookup compares ids, not positions.
    static const std::vector<GridIdentity> grids = {
        {1, "Patient Events", "Patient Events: ", -1, true, P::EventsPage, "patevents"},
        {2, "Patient Invoices", "Patient Account (Invoices): ", -1, false, P::AccountPage, "patientinvoices"},
        {3, "Patient Payments", "Patient Account (Payments): ", -1, false, P::AccountPage, "patientpayments"},
        {4, "Clinic Treatment Listing", "Clinic Treatment Listing: ", 5, false, P::EventListingPage, "treatments"},
        {5, "Clinic Invoice Listing", "Clinic Invoice Listing: ", 6, false, P::InvoiceListingPage, "invoicelisting"},
        {6, "Clinic Payment Listing", "Clinic Payment Listing: ", 4, false, P::PaymentListingPage, "payments"},
        {7, "Clinic Diagnostic Stats", "Clinic Diagnostic Stats: ", -1, false, P::DiagnosticStatsPage, "stats"},
        {8, "Contacts", "Contacts: ", -1, false, P::ContactsPage, "contacts"},
        {9, "Episode Outcome Stats", "Episode Outcome Stats: ", -1, false, P::OutcomeStatsPage, "episodelisting"},
        {10, "Clinic Personal Stats", "Clinic Personal Stats: ", -1, false, P::PersonalStatsPage, "patlist"},
        {11, "OCPPP Results", "OCPPP Results: ", -1, false, P::OcpppPage, "ocppp"},
    };
    return grids;
}

const GridIdentity* gridIdentity(int id)
{
    for (const GridIdentity& grid : gridIdentities()) {
        if (grid.id == id)
            return &grid;
    }
    return nullptr;
}

QString GridTitle(int id)
{
    const GridIdentity* grid = gridIdentity(id);
    return grid ? u'"' + QString::fromUtf8(grid->title) + u'"' : QString();
}

QString saveFilterPrompt(int id)
{
    return QStringLiteral("You have selected to save the ") + GridTitle(id) + QStringLiteral(" filter") +
           QStringLiteral("\r") + QStringLiteral("Please enter a name to call this filter (e.g \"All uninvoiced treatments\")");
}

// Id 8 with the name "Local" gives "Contacts: Local"; an unknown id gives the bare name.
QString filterMenuCaption(int id, const QString& filterName)
{
    const GridIdentity* grid = gridIdentity(id);
    return (grid ? QString::fromUtf8(grid->menuPrefix) : QString()) + filterName;
}


// A missing hasRight counts as a refusal for a grid that needs a right, such as grid 4 with right
// 5. An unknown id is not refused here, but readFilterSnapshot gives nothing for it.
QString filterLoadRefusal(int id, bool clientCurrent, const std::function<bool(int right)>& hasRight)
{
    const GridIdentity* grid = gridIdentity(id);
    if (grid && grid->needsClient && !clientCurrent)
        return QStringLiteral("Please search for a patient");
    if (grid && grid->right >= 0 && !(hasRight && hasRight(grid->right)))
        return QStringLiteral("Sorry, you are not authorised to use this grid filter");
    return {};
}

std::optional<grid::ColumnLayout> readFilterSnapshot(const QByteArray& bytes, int id)
{
    const GridIdentity* grid = gridIdentity(id);
    std::optional<grid::ColumnLayout> layout = grid::ColumnLayout::fromBytes(bytes);
    // The name inside the snapshot must match the grid's, whatever its case: "Treatments" suits
    // grid 4, "payments" does not.
    if (!grid || !layout || layout->grid.compare(QLatin1String(grid->name), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return layout;
}
