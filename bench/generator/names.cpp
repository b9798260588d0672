/*
 * Supplies the vocabulary of the made-up data and turns part of it into people. The lists and
 * tables are constants, built at program start, so code that runs before main in another file must
 * not count on them. PeopleMaker takes surnames through weights worked out once from the surname
 * list, and picks the other parts of a person directly from the lists. All choices come from the
 * one Random that the caller passes in. Changing a list, or adding, dropping or moving a draw,
 * therefore changes the people that a given seed yields.
 */
#include "bench/generator/names.h"

namespace bench {

namespace names {

// The position in the list is the rank that PeopleMaker turns into a weight, so a new name belongs
// where its frequency puts it, and a name inserted near the top makes all those below it rarer.
// Entries with an apostrophe are fine: person() takes it out of the mail address.
const QStringList Surnames = {
    "Smith", "Jones", "Williams", "Taylor", "Brown", "Davies", "Evans", "Wilson", "Thomas", "Johnson",
    "Roberts", "Robinson", "Thompson", "Wright", "Walker", "White", "Edwards", "Hughes", "Green", "Hall",
    "Lewis", "Harris", "Clarke", "Patel", "Jackson", "Wood", "Turner", "Martin", "Cooper", "Hill",
    "Ward", "Morris", "Moore", "Clark", "Lee", "King", "Baker", "Harrison", "Morgan", "Allen",
    "James", "Scott", "Phillips", "Watson", "Davis", "Parker", "Price", "Bennett", "Young", "Griffiths",
    "Mitchell", "Kelly", "Cook", "Carter", "Richardson", "Bailey", "Collins", "Bell", "Shaw", "Murphy",
    "Miller", "Cox", "Richards", "Khan", "Marshall", "Anderson", "Simpson", "Ellis", "Adams", "Singh",
    "Begum", "Wilkinson", "Foster", "Chapman", "Powell", "Webb", "Rogers", "Gray", "Mason", "Ali",
    "Hunt", "Hussain", "Campbell", "Matthews", "Owen", "Palmer", "Holmes", "Mills", "Barnes", "Knight",
    "Lloyd", "Butler", "Russell", "Barker", "Fisher", "Stevens", "Jenkins", "Murray", "Dixon", "Harvey",
    "Graham", "Pearson", "Ahmed", "Fletcher", "Walsh", "Kaur", "Gibson", "Howard", "Andrews", "Stewart",
    "Elliott", "Reynolds", "Saunders", "Payne", "Fox", "Ford", "Pearce", "Day", "Brooks", "West",
    "Lawrence", "Cole", "Atkinson", "Bradley", "Spencer", "Gill", "Dawson", "Ball", "Burton", "O'Brien",
    "Watts", "Rose", "Booth", "Perry", "Ryan", "Grant", "Wells", "Armstrong", "Francis", "Rees",
    "Hayes", "Hart", "Hudson", "Newman", "Barrett", "Webster", "Hunter", "Gregory", "Carr", "Lowe",
    "Page", "Marsh", "Riley", "Dunn", "Woods", "Parsons", "Berry", "Stone", "Reid", "Holland",
    "Hawkins", "Harding", "Porter", "Robertson", "Newton", "Oliver", "Reed", "Kennedy", "Williamson", "Bird",
    "Gardner", "Shah", "Dean", "Lane", "Cooke", "Bates", "Henderson", "Parry", "Burgess", "Bishop",
    "Walton", "Burns", "Nicholson", "Shepherd", "Ross", "Cross", "Long", "Freeman", "Warren", "Nicholls",
    "Hamilton", "Byrne", "Sutton", "McDonald", "Yates", "Hodgson", "Robson", "Curtis", "Hopkins", "O'Connor",
};

// Serves for first and middle names alike. The two are drawn separately, so one person can get the
// same name twice.
const QStringList MaleFirstNames = {
    "David", "John", "Michael", "Paul", "Andrew", "Peter", "James", "Robert", "Mark", "Richard",
    "Stephen", "Christopher", "Ian", "Simon", "Daniel", "Thomas", "Matthew", "Anthony", "Steven", "Gary",
    "Martin", "Kevin", "Alan", "Brian", "Graham", "Colin", "Keith", "Philip", "Jonathan", "William",
    "George", "Oliver", "Harry", "Jack", "Samuel", "Benjamin", "Joseph", "Adam", "Luke", "Ryan",
    "Mohammed", "Rajesh", "Arjun", "Liam", "Connor", "Nathan", "Patrick", "Sean", "Edward", "Henry",
};

const QStringList FemaleFirstNames = {
    "Susan", "Sarah", "Margaret", "Elizabeth", "Helen", "Julie", "Karen", "Claire", "Emma", "Nicola",
    "Jane", "Patricia", "Linda", "Mary", "Ann", "Catherine", "Rachel", "Louise", "Joanne", "Lisa",
    "Alison", "Jennifer", "Amanda", "Michelle", "Deborah", "Christine", "Janet", "Gillian", "Sharon", "Rebecca",
    "Olivia", "Amelia", "Sophie", "Jessica", "Charlotte", "Lucy", "Hannah", "Emily", "Grace", "Chloe",
    "Fatima", "Priya", "Aisha", "Siobhan", "Megan", "Laura", "Victoria", "Katherine", "Ruth", "Anna",
};

// Joined with a street kind for the first address line: 50 names and 10 kinds give 500 streets.
// The same list also makes the optional second line, with Park added.
const QStringList Streets = {
    "High", "Church", "Station", "Main", "Park", "Victoria", "London", "Green", "Manor", "Queens",
    "Kings", "Mill", "School", "Grange", "North", "South", "West", "East", "Chapel", "New",
    "Alexandra", "York", "George", "Albert", "Springfield", "Richmond", "Windsor", "Highfield", "Broadway", "Orchard",
    "Elm", "Oak", "Beech", "Willow", "Cedar", "Ash", "Meadow", "Woodland", "Brook", "Hillside",
    "Castle", "Bridge", "Market", "Priory", "Abbey", "Stanley", "Cromwell", "Nelson", "Wellington", "Cambridge",
};

const QStringList StreetKinds = {"Street", "Road", "Lane", "Avenue", "Close", "Drive", "Way", "Gardens", "Crescent", "Place"};

// The index of a town chooses its county in PeopleMaker::person(), so reordering this list or the
// counties gives towns other counties.
const QStringList Towns = {
    "Ashford", "Banbury", "Bedford", "Bicester", "Bracknell", "Camberley", "Chelmsford", "Chester",
    "Cheltenham", "Chichester", "Colchester", "Crawley", "Derby", "Dorchester", "Exeter", "Farnham",
    "Guildford", "Harrogate", "Hereford", "Horsham", "Ipswich", "Kendal", "Lancaster", "Leamington Spa",
    "Lincoln", "Maidstone", "Newbury", "Northampton", "Norwich", "Oxford", "Reading", "Salisbury",
    "Shrewsbury", "Stafford", "Swindon", "Taunton", "Truro", "Wakefield", "Winchester", "Worcester",
};

// Shorter than the list of towns, 28 against 40, so the lookup by town index wraps round. The
// pairs are stable but need not match the map.
const QStringList Counties = {
    "Kent", "Oxfordshire", "Bedfordshire", "Berkshire", "Surrey", "Essex", "Cheshire", "Gloucestershire",
    "West Sussex", "Derbyshire", "Dorset", "Devon", "North Yorkshire", "Herefordshire", "Suffolk", "Cumbria",
    "Lancashire", "Warwickshire", "Lincolnshire", "Norfolk", "Wiltshire", "Shropshire", "Staffordshire",
    "Somerset", "Cornwall", "West Yorkshire", "Hampshire", "Worcestershire",
};

const QStringList Occupations = {
    "Teacher", "Nurse", "Engineer", "Accountant", "Retired", "Student", "Electrician", "Driver",
    "Solicitor", "Shop assistant", "Farmer", "Office manager", "Builder", "Chef", "Civil servant",
    "Software developer", "Police officer", "Hairdresser", "Carer", "Self-employed",
};

const QStringList Employers = {
    "County Council", "NHS Trust", "Self-employed", "Local school", "Retail park", "Haulage firm",
    "Building society", "University", "Manufacturing plant", "Family business",
};

// The Parlowe generator takes these in order from the top, as many as it has health company
// accounts, which is five. The first five names are thus the ones in its accounts table.
const QStringList HealthCompanies = {
    "Westbridge Health", "Meridian Medical Cover", "Northgate Assurance", "Harbour Health Plans",
    "Crescent Healthcare", "Sentinel Medical", "Albion Health Trust", "Lighthouse Insurance",
    "Pinnacle Health", "Summit Medical Plans", "Oakleaf Assurance", "Riverside Health Cover",
};

// The Parlowe generator adds the account number to the name, which keeps two accounts apart when
// both draw the same entry.
const QStringList GroupNames = {
    "Rugby Club", "Football Club", "Athletics Club", "Cycling Club", "Rowing Club", "Netball League",
    "Fire Service", "Police Federation", "Dance School", "Golf Club", "Hockey Club", "Swimming Club",
};

const QStringList ContractNames = {
    "Occupational Health Services", "Borough Council Staff Scheme", "Haulage Group Employee Care",
    "Regional Hospital Trust", "Manufacturing Staff Welfare", "University Sports Injury Scheme",
};

const QStringList ReferralSources = {
    "GP referral", "Self referral", "Consultant", "Health company", "Word of mouth", "Website",
    "Local newspaper", "Sports club", "Employer", "Previous client", "Yellow pages", "Leaflet",
};

const QStringList Banks = {"Northern Counties Bank", "Western Building Society"};
const QStringList Suppliers = {
    "Physio Supplies Ltd", "Medisport Direct", "Clinic Linen Services", "Total Office Supplies", "City Water Board",
    "National Power", "Greenway Cleaning", "Harbour Telecom", "Kinetic Equipment", "Practice Software Ltd",
    "Coastal Insurance", "Bright Print", "Royal Mail", "Westside Properties", "Apex Accountants",
    "Tapes and Braces Co", "Hygiene First", "Central Stationers", "Metro Parking", "Allied Waste"};
const QStringList ExpenseCategories = {"Consumables", "Equipment", "Premises", "Utilities", "Office",
                                       "Insurance", "Professional fees", "Marketing", "Training", "Cleaning"};
const QStringList ExpenseDescriptions = {
    "Couch roll", "Massage oil", "Kinesiology tape", "Ultrasound gel", "Exercise bands", "Rent", "Electricity",
    "Water rates", "Telephone", "Broadband", "Printer paper", "Postage", "Indemnity cover", "Accountancy",
    "Software licence", "Leaflets", "Course fees", "Laundry", "Cleaning materials", "Waste collection"};
const QStringList IncomeSources = {
    "Pilates classes", "Room hire", "Sports club contract", "Equipment sales", "Gym referrals", "Workshops",
    "Corporate wellness", "Running club", "Yoga studio", "School sports", "Rehab classes", "Sundry"};
const QStringList IncomeCategories = {"Classes", "Rent", "Sales", "Contracts", "Courses", "Sundry"};
const QStringList IncomeDescriptions = {
    "Mat class", "Reformer class", "Treatment room", "Studio hire", "Support brace", "Foam roller", "TENS machine",
    "Team cover", "Injury workshop", "Desk assessment", "Back care class", "Miscellaneous"};

// Also written to the HOWPAID column of the Parlowe tables, which is 20 characters wide; a longer
// entry would be cut there.
const QStringList PaymentMethods = {"Cash", "Cheque", "Credit card", "Debit card", "Bank transfer"};

// In the Parlowe tables these go into memo columns, so their length is not bound by a column
// width.
const QStringList Symptoms = {
    "Lower back pain", "Neck pain", "Shoulder impingement", "Knee pain", "Ankle sprain",
    "Tennis elbow", "Sciatica", "Hamstring strain", "Whiplash", "Frozen shoulder",
    "Plantar fasciitis", "Post-operative rehabilitation", "Hip pain", "Headaches", "RSI",
};

const QStringList TreatmentNotes = {
    "Improving", "Range of movement better", "Pain reduced", "Exercises reviewed", "No change",
    "Home exercise programme given", "Review in two weeks", "Taped", "Mobilisation", "Soft tissue work",
};

const QStringList LoanItems = {"TENS machine", "Crutches", "Walking stick", "Lumbar roll", "Wrist splint", "Cold pack"};

// Goes into the 30-character CAUSE column of the Parlowe case table, where a longer entry would
// lose its end.
const QStringList InjuryCauses = {
    "Lifting at work", "Fall at home", "Running", "Football", "Road traffic accident", "Gardening",
    "Unknown", "Poor posture", "Overuse", "Fall on ice",
};

const QStringList PreExisting = {
    "None known", "Type 2 diabetes", "Hypertension, controlled", "Asthma", "Osteoarthritis of both knees",
    "Previous lumbar discectomy", "Osteoporosis",
};

const QStringList Outcomes = {"Resolved", "Much improved", "Improved", "No change", "Worse"};

const QStringList DischargeStatuses = {"Discharged", "Self-discharged", "Did not return", "Referred on"};

// Each entry is one line of a note. The Parlowe treatment table keeps 80 characters of it, which
// all the present entries fit.
const QStringList SoapSubjective = {
    "Pain 4/10 this morning, easing through the day.",
    "Slept better this week; still stiff after sitting.",
    "Reports no change since last visit.",
    "Flare-up after gardening at the weekend.",
    "Managing the home exercises twice a day.",
    "Able to walk the dog again without pain.",
};

const QStringList SoapObjective = {
    "Flexion to mid-shin, extension full and pain free.",
    "Tender over the joint line; swelling reduced.",
    "Straight leg raise 70 degrees left, 80 right.",
    "Full range of movement, strength 4/5.",
    "Muscle spasm paraspinal, right more than left.",
};

const QStringList SoapAssessment = {
    "Improving as expected.", "Slow progress.", "Mechanical pain, settling.", "Ready to progress loading.",
};

// Written beside a subjective line in the Parlowe notes, with the same limit of 80 characters. The
// two are drawn separately, so a plan need not answer the complaint above it.
const QStringList SoapPlan = {
    "Continue home programme; review in one week.",
    "Mobilisation and soft tissue work; taped.",
    "Progress strengthening; return to running plan given.",
    "Review in two weeks; discharge if maintained.",
};

const QStringList Sites = {"NTH", "STH", "EST", "WST"};

// Diagnosis, body area and code belong together, so a user should take a whole row and not mix
// fields from different rows. The codes have the form of ICD-10 codes.
const std::vector<Condition> Conditions = {
    {"Mechanical low back pain", "Lumbar spine", "M54.5"},
    {"Cervical spondylosis", "Neck", "M47.8"},
    {"Rotator cuff tendinopathy", "Right shoulder", "M75.1"},
    {"Patellofemoral pain", "Left knee", "M22.2"},
    {"Lateral ankle sprain", "Right ankle", "S93.4"},
    {"Lateral epicondylitis", "Left elbow", "M77.1"},
    {"Sciatica", "Lumbar spine", "M54.3"},
    {"Hamstring strain", "Right thigh", "S76.3"},
    {"Whiplash injury", "Neck", "S13.4"},
    {"Plantar fasciitis", "Left foot", "M72.2"},
};

// The texts are pointers to string literals, which live as long as the program, so a row can be
// copied freely and nothing has to be released.
const std::vector<TariffLine> Tariff = {
    {"Initial assessment", 65.00, "IA"},
    {"Follow-up treatment", 45.00, "FU"},
    {"Extended treatment (60 min)", 70.00, "EXT"},
    {"Sports massage (30 min)", 35.00, "SM30"},
    {"Sports massage (60 min)", 55.00, "SM60"},
    {"Acupuncture", 50.00, "ACU"},
    {"Hydrotherapy session", 40.00, "HYD"},
    {"Home visit", 85.00, "HV"},
    {"Pilates class", 15.00, "PIL"},
    {"Gait analysis", 90.00, "GAIT"},
    {"Ultrasound therapy", 30.00, "US"},
    {"Report to insurer", 60.00, "REP"},
};

}  // namespace names

// Keeps a reference to the caller's Random, which must outlive this object. Draws made here and
// draws the caller makes come from the same sequence and affect each other.
PeopleMaker::PeopleMaker(Random& random)
    : random_(random),
      surnamePick_([] {
          // Zipf-like: the commonest surname about twenty times as common as the rarest.
          std::vector<double> weights;
          // Adding 10 to the rank flattens the curve. The first of the 200 surnames weighs 1/10
          // and the last 1/209, a ratio of about 21; without the 10 a plain 1/rank would make it
          // 200.
          for (int rank = 0; rank < names::Surnames.size(); ++rank)
              weights.push_back(1.0 / (rank + 10.0));
          return weights;
      }())
{
}

// Gives two letters, a number up to 29, a space, a digit and two letters, for example KT12 4QX.
// Only the shape is right: the letters are random, so the area need not exist or fit the town. The
// chained calls run from left to right, so the draws follow the order of the places.
QString PeopleMaker::postcode()
{
    // below(26) yields 0 to 25, which gives A to Z.
    const auto letter = [&] { return QChar(u'A' + random_.below(26)); };
    return QString("%1%2%3 %4%5%6")
        .arg(letter())
        .arg(letter())
        .arg(random_.between(1, 29))
        .arg(random_.between(1, 9))
        .arg(letter())
        .arg(letter());
}

// Starting at 100000 keeps the random part at six digits without padding: prefix 077 and 412345
// give 077412345.
QString PeopleMaker::phone(const char* prefix)
{
    return QString::fromLatin1(prefix) + QString::number(random_.between(100000, 999999));
}

// Gender is settled first, because title, first name and middle name depend on it. Middle name,
// second address line, mobile and mail address are left empty for some people, so whoever uses a
// Person must cope with empty strings there.
Person PeopleMaker::person()
{
    Person p;
    const bool female = random_.chance(0.55);  // therapy clients are more often women
    p.gender = female ? QStringLiteral("Female") : QStringLiteral("Male");
    p.first = random_.pick(female ? names::FemaleFirstNames : names::MaleFirstNames);
    // About three people in ten get a middle name.
    if (random_.chance(0.3))
        p.middle = random_.pick(female ? names::FemaleFirstNames : names::MaleFirstNames);
    p.surname = surname();
    static const QStringList womenTitles = {"Mrs", "Miss", "Ms", "Dr"};
    // Mr is listed three times so that it comes up more often than Dr. Both title lists are built
    // on the first call and kept.
    static const QStringList menTitles = {"Mr", "Mr", "Mr", "Dr"};
    p.title = random_.pick(female ? womenTitles : menTitles);
    p.add1 = QString::number(random_.between(1, 250)) + QLatin1Char(' ') + random_.pick(names::Streets) +
             QLatin1Char(' ') + random_.pick(names::StreetKinds);
    // Drawn as an index and not as a name, because the county below needs the same number.
    const int town = random_.below(int(names::Towns.size()));
    if (random_.chance(0.4))
        p.add2 = random_.pick(names::Streets) + QStringLiteral(" Park");
    p.add3 = names::Towns[town];
    // Town 0, Ashford, gets county 0, Kent. Town 28, Norwich, wraps round to 0 and gets Kent as
    // well.
    p.add4 = names::Counties[town % names::Counties.size()];
    p.postcode = postcode();
    p.phone = phone("01");
    if (random_.chance(0.8))
        p.mobile = phone("077");
    // Sean O'Brien with the number 42 becomes sean.obrien42. The number makes clashes between
    // namesakes rarer but does not rule them out. The domain example.com is reserved for examples,
    // so the mail addresses belong to nobody.
    if (random_.chance(0.6))
        p.email = (p.first + QLatin1Char('.') + p.surname).toLower().remove(QLatin1Char('\'')) +
                  QString::number(random_.below(100)) + QStringLiteral("@example.com");
    return p;
}

}  // namespace bench
