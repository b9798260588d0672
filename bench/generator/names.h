#pragma once

#include "bench/generator/random.h"

#include <QString>
#include <QStringList>

namespace bench {

// Small built-in lists from which the generator makes people, places and
// practice registers that read like a real practice's.
namespace names {

extern const QStringList Surnames;  // most common first
extern const QStringList MaleFirstNames;
extern const QStringList FemaleFirstNames;
extern const QStringList Streets;
extern const QStringList StreetKinds;
extern const QStringList Towns;
extern const QStringList Counties;
extern const QStringList Occupations;
extern const QStringList Employers;
extern const QStringList HealthCompanies;
extern const QStringList GroupNames;
extern const QStringList ContractNames;
extern const QStringList ReferralSources;
extern const QStringList PaymentMethods;
extern const QStringList Symptoms;
extern const QStringList TreatmentNotes;
extern const QStringList LoanItems;
extern const QStringList InjuryCauses;
extern const QStringList PreExisting;  // conditions noted at admission
extern const QStringList Outcomes;     // outcome options of an episode
extern const QStringList DischargeStatuses;
// The four parts of a SOAP note.
extern const QStringList SoapSubjective;
extern const QStringList SoapObjective;
extern const QStringList SoapAssessment;
extern const QStringList SoapPlan;
extern const QStringList Sites;  // ID-code prefixes, one per site
// The practice's own books: banks, suppliers and what it spends on, income
// sources and what they pay for.
extern const QStringList Banks;
extern const QStringList Suppliers;
extern const QStringList ExpenseCategories;
extern const QStringList ExpenseDescriptions;
extern const QStringList IncomeSources;
extern const QStringList IncomeCategories;
extern const QStringList IncomeDescriptions;

struct TariffLine {
    const char* line;
    double charge;
    const char* code;
};
extern const std::vector<TariffLine> Tariff;

// A complaint as a case history records it.
struct Condition {
    const char* diagnosis;
    const char* bodyArea;
    const char* code;
};
extern const std::vector<Condition> Conditions;

}  // namespace names

// A person's name and address.
struct Person {
    QString title;
    QString first;
    QString middle;
    QString surname;
    QString gender;
    QString add1;
    QString add2;
    QString add3;
    QString add4;
    QString postcode;
    QString phone;
    QString mobile;
    QString email;
};

// Makes people and addresses, surnames weighted as they are in real life.
class PeopleMaker {
public:
    explicit PeopleMaker(Random& random);
    Person person();
    QString surname() { return names::Surnames[surnamePick_(random_)]; }
    QString postcode();
    QString phone(const char* prefix);

private:
    Random& random_;
    WeightedPick surnamePick_;
};

}  // namespace bench
