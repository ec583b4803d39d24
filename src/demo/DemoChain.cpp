/*
 * Builds invented shop data and writes it into Firebird databases through Qt's QIBASE driver.
 * MakeCatalogue draws one list of products from a seed, and GenerateDemoChain passes that same
 * list to FillStore for each selected store, then fills the support database. Within a store,
 * client-side rows go through batched Insert objects, which must be flushed before Db::Commit;
 * sales and goods entries are then generated by blocks running on the server, which read or refer
 * to the products just written. Amounts and choices repeat with the seed, while dates count back
 * from the day of the run. A failing statement raises DatabaseError, and Db's destructor rolls
 * back whatever was not yet committed.
 */
#include "demo/DemoChain.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <optional>
#include <random>

#include "core/AppError.h"
#include "data/ErpTables.h"
#include "data/StoreRegistry.h"

namespace quiravo {
namespace {

// A template from which many products are drawn. The lists must not be empty, because
// MakeCatalogue picks a name and a maker modulo their sizes, and the cost of each product falls
// between minCost and maxCost.
struct Kind {
    const char* classe;
    int classeId;
    const char* filo;
    const char* tipo;
    double minCost, maxCost;
    std::vector<const char*> names;
    std::vector<const char*> makers;
};

// Invented catalogue: every kind of product the pricing rules tell apart.
const std::vector<Kind>& Catalogue() {
    // The order is part of the generated data: product i takes entry i % 14, and the entry's
    // position also goes into the maker id. Inserting or moving an entry changes what the existing
    // codes stand for, and the random draws that follow.
    static const std::vector<Kind> kinds = {
        {"PNEUS",
         12,
         "M",
         "PNEU",
         90,
         420,
         {"PNEU DIANTEIRO 2.75-18 TRILHA", "PNEU TRASEIRO 90/90-18 URBANO",
          "PNEU 100/80-17 ESPORTIVO", "PNEU 110/90-17 CROSS", "PNEU 80/100-14 SCOOTER"},
         {"RODAFORTE", "PNEUSUL"}},
        {"PNEUS BICICLETA",
         14,
         "B",
         "PNEU",
         25,
         110,
         {"PNEU BICICLETA 26X1.95 CRAVO", "PNEU BICICLETA 29X2.10 MISTO", "PNEU ARO 20 INFANTIL"},
         {"RODAFORTE", "BIKEVALE"}},
        {"CAMARAS",
         13,
         "M",
         "CAMARA",
         9,
         38,
         {"CAMARA DE AR ARO 18", "CAMARA DE AR ARO 17", "CAMARA DE AR ARO 14",
          "CAMARA DE AR ARO 26 BIKE"},
         {"RODAFORTE", "PNEUSUL"}},
        {"OLEOS E GRAXAS",
         20,
         "M",
         "OLEO",
         8,
         60,
         {"OLEO MOTOR 4T 20W50 1L", "OLEO MOTOR 4T 10W30 SINTETICO 1L", "OLEO 2T MISTURA 500ML",
          "GRAXA LITIO 500G", "OLEO CORRENTE SPRAY 300ML"},
         {"LUBRIVAX", "TORKAN"}},
        {"ACESSORIOS",
         31,
         "O",
         "LIMPEZA",
         6,
         30,
         {"LIMPA CORRENTE 300ML", "DESENGRIPANTE 300ML"},
         {"OLEOMAX"}},  // a lubricant by its maker
        {"TINTAS",
         40,
         "O",
         "TINTA",
         12,
         45,
         {"TINTA SPRAY PRETO FOSCO 350ML", "TINTA SPRAY VERMELHO 350ML",
          "TINTA ALTA TEMPERATURA 350ML"},
         {"CROMATEC"}},
        {"BICICLETAS",
         1010,
         "B",
         "BICICLETA",
         480,
         2300,
         {"BICICLETA ARO 29 21V ALUMINIO", "BICICLETA ARO 26 18V", "BICICLETA ARO 20 INFANTIL",
          "BICICLETA ARO 29 24V HIDRAULICO"},
         {"PEDALUZ", "BIKEVALE"}},
        {"BICICLETAS ELETRICAS",
         1012,
         "B",
         "BICICLETA",
         2900,
         7800,
         {"BICICLETA ELETRICA ARO 26 350W", "BICICLETA ELETRICA ARO 20 DOBRAVEL"},
         {"PEDALUZ"}},
        {"KITS",
         1014,
         "B",
         "KIT",
         150,
         900,
         {"KIT MONTAGEM BICICLETA ARO 29", "KIT MONT QUADRO ARO 26"},
         {"BIKEVALE"}},
        {"BICICLETAS USADAS",
         1016,
         "B",
         "BICICLETA",
         200,
         900,
         {"BICICLETA USADA ARO 26", "BICICLETA USADA ARO 29"},
         {"REVENDA"}},
        {"PECAS MOTO",
         50,
         "M",
         "PECA",
         4,
         260,
         {"PASTILHA DE FREIO DIANTEIRA", "CORRENTE 428H 118L", "KIT RELACAO 43/14",
          "RETROVISOR ESQUERDO", "MANETE DE EMBREAGEM", "FILTRO DE AR", "VELA DE IGNICAO",
          "CABO DE ACELERADOR", "LAMPADA FAROL 12V 35W", "PROTETOR DE PNEU", "GUIDAO ALUMINIO",
          "BAU 30 LITROS"},
         {"MOTOPECA", "FREIOTEC", "CORRELO", "TORKAN"}},
        {"PECAS BICICLETA",
         60,
         "B",
         "PECA",
         5,
         180,
         {"SELIM BICICLETA CONFORT", "PEDAL ALUMINIO", "CORRENTE 8V", "CAMBIO TRASEIRO 8V",
          "MANOPLA SILICONE"},
         {"BIKEVALE", "CORRELO"}},
        {"FERRAMENTAS",
         70,
         "O",
         "FERRAMENTA",
         60,
         240,
         {"CARRO MAO 60L", "MACACO HIDRAULICO 2T"},
         {"MOTOPECA"}},
        {"CAPACETES",
         80,
         "M",
         "CAPACETE",
         70,
         380,
         {"CAPACETE ABERTO TAM 58", "CAPACETE FECHADO TAM 60"},
         {"TORKAN"}},
    };
    return kinds;
}

// MakeCatalogue indexes this with i % 6, and FillStore derives cor_id as 1 + code % 6. Both have a
// period of six, so each colour keeps one id: code 1000001 is PRETO with id 6, code 1000002 is
// VERMELHO with id 1. Adding a colour means changing both sixes.
const char* const kColours[] = {"PRETO", "VERMELHO", "AZUL", "BRANCO", "PRATA", "NATURAL"};

// Owns one named Qt connection and keeps an explicit transaction open on it, so that rows are
// committed in bulk. Queries made from Get() must be gone before this object is destroyed, which
// is why the Insert objects live in functions that receive the Db by reference.
class Db {
  public:
    Db(const QString& path, const DemoChainOptions& options, const QString& tag) : name_(tag) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name_);
        db.setDatabaseName(path);
        db.setUserName(options.userName.isEmpty() ? QStringLiteral("SYSDBA") : options.userName);
        db.setPassword(options.password);
        if (!db.open()) throw DatabaseError(db.lastError().text());
        db.transaction();
    }
    // Rolls back whatever follows the last Commit, so an exception halfway through a fill leaves
    // no partial batch of work behind. After a normal run there is nothing left to undo.
    ~Db() {
        {
            // The inner scope destroys this handle before removeDatabase is called. Qt expects no
            // QSqlDatabase copy to be alive at that point and warns that the connection is still
            // in use otherwise.
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            db.rollback();
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    // The false argument asks for the handle without opening the connection if it is closed.
    QSqlDatabase Get() const { return QSqlDatabase::database(name_, false); }
    void Commit() {
        QSqlDatabase db = Get();
        if (!db.commit()) throw DatabaseError(db.lastError().text());
        // Opens the next transaction at once. Without it the driver would commit each later
        // statement by itself, which is slow and defeats the rollback in the destructor.
        db.transaction();
    }
    // Text that holds only our own integers: run as written, so that the variables of an
    // execute block are not taken for parameters.
    void Run(const QString& sql) {
        QSqlQuery query(Get());
        if (!query.exec(sql)) throw DatabaseError(query.lastError().text());
    }

  private:
    QString name_;
};

// An insert of fixed columns, sent in batches: one execute block carries up to kBatch rows,
// each value a bound parameter typed as its column, so that a million products take
// minutes and not one round trip per row. Flush sends what is buffered; call it before
// the commit.
class Insert {
  public:
    static constexpr int kBatch = 32;

    Insert(Db& db, const QString& table, const QStringList& columns)
        : db_(db), table_(table), columns_(columns) {}
    // Appends one row to a flat, row-by-row buffer. Values are matched to columns by position: a
    // short list is padded with nulls and surplus values are dropped without an error, so a
    // miscounted list shows up as shifted or empty columns.
    void operator()(const QVariantList& values) {
        for (int i = 0; i < columns_.size(); ++i)
            pending_ << (i < values.size() ? values[i] : QVariant());
        if (++rows_ == kBatch) Flush();
    }
    void Flush() {
        if (rows_ == 0) return;
        // The statement text depends on the number of rows, so it is prepared again when that
        // number changes. With 33 rows, one block of 32 is prepared and run, then another for the
        // single row left. Full batches in a row reuse the same prepared statement.
        if (rows_ != preparedRows_) Prepare(rows_);
        for (int i = 0; i < pending_.size(); ++i) query_->bindValue(i, pending_[i]);
        if (!query_->exec()) throw DatabaseError(query_->lastError().text());
        pending_.clear();
        rows_ = 0;
    }

  private:
    // Builds a block with one insert per row and one typed parameter per value. Parameters are
    // named by row and column, r0c0, r0c1 and so on, and listed in the same order as the buffer,
    // which lets Flush bind them by plain position. A full batch of produtos has 64 columns times
    // 32 rows, or 2048 parameters.
    void Prepare(int rows) {
        QStringList parameters, statements;
        for (int r = 0; r < rows; ++r) {
            QStringList names;
            for (int c = 0; c < columns_.size(); ++c) {
                const QString name = QStringLiteral("r%1c%2").arg(r).arg(c);
                parameters
                    << QStringLiteral("%1 type of column %2.%3 = ?").arg(name, table_, columns_[c]);
                names << QStringLiteral(": ") + name;  // ": x": not taken for a Qt placeholder
            }
            statements << QStringLiteral("  insert into %1 (%2) values (%3);")
                              .arg(table_, columns_.join(','), names.join(','));
        }
        const QString sql = QStringLiteral("execute block (%1) as begin\n%2\nend")
                                .arg(parameters.join(QStringLiteral(", ")), statements.join('\n'));
        // A new query object replaces the old one, so no values bound for a different row count
        // remain.
        query_.emplace(db_.Get());
        if (!query_->prepare(sql)) throw DatabaseError(query_->lastError().text());
        preparedRows_ = rows;
    }

    Db& db_;
    QString table_;
    QStringList columns_;
    std::optional<QSqlQuery> query_;
    int preparedRows_ = 0;
    int rows_ = 0;
    QVariantList pending_;
};

double Price(double value) {
    return value < 1 ? 0.9 : std::floor(value) + 0.9;
}
// Rounds to whole cents.
double Money(double value) {
    return std::round(value * 100) / 100;
}
// A null that still carries the string type, for columns left empty on purpose.
QVariant Null() {
    return QVariant(QMetaType(QMetaType::QString));
}

// The facts about a product that are the same in every store; selling prices are not here because
// FillStore derives them per store. The last three fields are variants because some products leave
// them null.
struct Product {
    int code;
    QString name, classe, filo, tipo, maker, colour;
    int classeId, makerId, origin;
    QString cst;
    double cost, ipi;
    int stock, package;
    QVariant cat, calcAuto, site;
};

// Produces products with consecutive codes from 1000001, cycling through the kinds. Draws happen
// in a fixed order for each product, so the same seed gives the same list, and a larger count
// keeps the earlier products unchanged. Adding, removing or reordering a draw alters every product
// after it.
std::vector<Product> MakeCatalogue(int count, std::mt19937& rng) {
    std::vector<Product> products;
    const auto& kinds = Catalogue();
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < count; ++i) {
        const Kind& kind = kinds[i % kinds.size()];
        const int variant = i / static_cast<int>(kinds.size());
        Product p;
        p.code = 1000001 + i;
        p.name = QString::fromLatin1(kind.names[variant % kind.names.size()]);
        // Once a kind's names are used up they start over with a line number. PNEUS has five
        // names, so at i = 70 the variant is 5, the first name comes round again and gets " LINHA
        // 2".
        if (variant >= static_cast<int>(kind.names.size()))
            p.name += QStringLiteral(" LINHA %1").arg(variant / kind.names.size() + 1);
        p.classe = QString::fromLatin1(kind.classe);
        p.classeId = kind.classeId;
        p.filo = QString::fromLatin1(kind.filo);
        p.tipo = QString::fromLatin1(kind.tipo);
        const int maker = (i / 7) % static_cast<int>(kind.makers.size());
        p.maker = QString::fromLatin1(kind.makers[maker]);
        // Ten ids are set aside per kind, so a kind may have at most ten makers. The id belongs to
        // the pair of kind and maker: RODAFORTE is 300 under PNEUS and 310 under PNEUS BICICLETA.
        p.makerId = 300 + static_cast<int>(i % kinds.size()) * 10 + maker;
        p.colour = QString::fromLatin1(kColours[i % 6]);
        p.origin = unit(rng) < 0.1 ? 1 : 0;
        p.cst = unit(rng) < 0.15 ? QStringLiteral("60") : QStringLiteral("00");
        p.cost = std::round((kind.minCost + unit(rng) * (kind.maxCost - kind.minCost)) * 100) / 100;
        // The draw is made only for kinds whose filo is M, because && stops early. This stays
        // repeatable since the kind depends on i alone. About 40% of those products get 5, the
        // rest 0.
        p.ipi = kind.filo[0] == 'M' && unit(rng) < 0.4 ? 5 : 0;
        p.stock = static_cast<int>(unit(rng) * 120);
        // Wrapping one side in std::string compares the text; two plain char pointers would
        // compare addresses.
        p.package = kind.tipo == std::string("OLEO") ? 12 : 1;
        const double catDraw = unit(rng);
        // One draw decides among three outcomes, so the limits are cumulative: below 0.1 is null,
        // 0.1 to 0.2 gives 60, and the remaining 80% get 100. The two choices below work the same
        // way.
        p.cat = catDraw < 0.1   ? QVariant(QMetaType(QMetaType::Double))
                : catDraw < 0.2 ? QVariant(60.0)
                                : QVariant(100.0);
        const double autoDraw = unit(rng);
        p.calcAuto = autoDraw < 0.1   ? Null()
                     : autoDraw < 0.3 ? QVariant(QStringLiteral("NAO"))
                                      : QVariant(QStringLiteral("SIM"));
        const double siteDraw = unit(rng);
        p.site = siteDraw < 0.2   ? Null()
                 : siteDraw < 0.6 ? QVariant(QStringLiteral("S"))
                                  : QVariant(QStringLiteral("N"));
        products.push_back(p);
    }
    return products;
}

// These names and the values built by the row lambda in FillStore correspond by position. A column
// added here needs its value at the same place there, as Insert does not report a mismatch.
const QStringList kProductColumns = {"codigo",
                                     "codigo_referencia",
                                     "nome",
                                     "tipo",
                                     "cor",
                                     "cor_id",
                                     "classe",
                                     "classe_id",
                                     "filo",
                                     "fabricante",
                                     "fabricante_id",
                                     "unidade",
                                     "ean",
                                     "cest",
                                     "ncm",
                                     "origem_produto",
                                     "tabela",
                                     "cfop_dentro_uf",
                                     "cfop_fora_uf",
                                     "icms_duf_cpf",
                                     "icms_duf_cnpj",
                                     "icms_fuf_cpf",
                                     "icms_fuf_cnpj",
                                     "cst_icms",
                                     "cst_ipi",
                                     "cst_pis",
                                     "cst_cofins",
                                     "ipi",
                                     "pis",
                                     "cofins",
                                     "veldra1",
                                     "veldra2",
                                     "veldra3",
                                     "veldra4",
                                     "veldra5",
                                     "veldra6",
                                     "veldraant1",
                                     "veldraant2",
                                     "veldraant3",
                                     "veldraant4",
                                     "caldrea1",
                                     "caldrea2",
                                     "caldrea3",
                                     "caldrea4",
                                     "quant1",
                                     "quant2",
                                     "quant3",
                                     "quant4",
                                     "estoque_atual",
                                     "estoque_maximo",
                                     "embalagem",
                                     "ultima_chegada",
                                     "novidades",
                                     "dolar_entrada",
                                     "dolar_entrada_calculado",
                                     "custo_filial",
                                     "custo_saida",
                                     "despesa",
                                     "cat",
                                     "preco_fabrica",
                                     "desconto",
                                     "comissao",
                                     "calc_auto",
                                     "site"};

// Writes one store in two committed steps: first the product tables from the client, then the
// history generated on the server. If the history fails, the product rows of the first commit
// remain. Which products get promotion, calculation, flag or purchase rows depends on remainders
// of the code, so it is the same selection in every store.
void FillStore(Db& db, const std::vector<Product>& catalogue, int storeIndex,
               const DemoChainOptions& options, std::mt19937& rng) {
    std::uniform_real_distribution<double> unit(0, 1);
    Insert product(db, "produtos", kProductColumns);
    Insert table(db, "tabela",
                 {"codigo", "codref", "promocao", "loja", "valor1", "valor2", "valor3", "valor4",
                  "quant1", "quant2", "quant3", "quant4", "classe", "nome", "filo", "titulo"});
    Insert calculo(db, "calculo",
                   {"codigo",
                    "loja",
                    "data",
                    "hora",
                    "usuario",
                    "dt_entrada",
                    "nota_fiscal",
                    "pedido",
                    "ipi",
                    "frete",
                    "icm_entrada",
                    "substituicao",
                    "pis",
                    "cofins",
                    "cat",
                    "icm_saida",
                    "despesa",
                    "custo_saida",
                    "lucro",
                    "valor_fabrica",
                    "vlr_avista",
                    "vlr_30dd",
                    "vlr_3060dd",
                    "vlr_306090dd",
                    "vlr_balcao1",
                    "vlr_balcao2",
                    "lancado",
                    "dola_negociado",
                    "dola_calculado",
                    "dola_pago",
                    "dola_recalculado",
                    "dola_dt_negociado",
                    "dola_dt_calculado",
                    "dola_dt_pago",
                    "dola_dt_recalculado",
                    "novo_calculo"});
    Insert log(db, "log_calculo", {"codigo", "usuario", "data_hora"});
    Insert flags(db, "n_promocao",
                 {"produto", "flag1", "flag2", "flag3", "flag4", "flag5", "flag6", "flag_abc"});
    Insert purchases(db, "n_compras", {"produto", "flag1", "flag2", "flag3", "observacao"});
    Insert minimum(db, "produtos_preco_minimo", {"produto", "valor", "valor2"});
    const QDate today = QDate::currentDate();
    // Spreads price levels from 0.97 to 1.04. Store 1 gets 0.98, store 7 gets 1.04 and store 8
    // gets 0.97; indexes eight apart share a factor.
    const double storeFactor = 0.97 + 0.01 * (storeIndex % 8);
    const QStringList users = {"ANA.PRECOS", "CARLOS", "DEMO", "MARTA.COMPRAS"};

    for (const Product& p : catalogue) {
        // Used bicycles, class 1016, take a fixed markup and no draw; other products get between
        // 1.55 and 2.15.
        const double markup = p.classeId == 1016 ? 1.35 : 1.55 + unit(rng) * 0.6;
        const double v1 = Price(p.cost * markup * storeFactor);
        // Each later price is computed from the rounded first one, not from its neighbour. A used
        // bicycle costing 200 in store 1 gives 200 * 1.35 * 0.98 = 264.6, hence 264.9, followed by
        // 275.9, 283.9, 291.9, 300.9 and 314.9.
        const double prices[6] = {v1,
                                  Price(v1 * 1.04),
                                  Price(v1 * 1.07),
                                  Price(v1 * 1.10),
                                  Price(v1 * 1.10 * 1.03),
                                  Price(v1 * 1.10 * 1.08)};
        const bool imported = p.origin == 1;
        // Drawn for every product, imported or not, so that origin does not shift the later draws.
        // It is stored only for imported ones.
        const double dollar = Money(5.2 + unit(rng) * 0.6);
        // Adds one produtos row, used for the product itself and for its promotion-group copies. A
        // copy has its own code, table, price factor and quantities but keeps p.code as its
        // reference and as the source of its barcode: 789 plus the code padded to ten digits, such
        // as 7890001000001. Each call makes two draws, for the arrival date and the novelty mark.
        auto row = [&](int code, const QString& tabela, double factor, int q1) {
            QVariantList v = {code,
                              p.code,
                              p.name,
                              p.tipo,
                              p.colour,
                              1 + (p.code % 6),
                              p.classe,
                              p.classeId,
                              p.filo,
                              p.maker,
                              p.makerId,
                              "UN",
                              QStringLiteral("789%1").arg(p.code, 10, 10, QLatin1Char('0')),
                              "0100100",
                              "87141000",
                              p.origin,
                              tabela,
                              5102,
                              6102,
                              18.0,
                              18.0,
                              12.0,
                              12.0,
                              p.cst,
                              "50",
                              "01",
                              "01",
                              p.ipi,
                              1.65,
                              7.6};
            for (double price : prices) v << Price(price * factor);
            // The veldraant and caldrea columns cover just the first four prices, placed 4% below
            // and 5% above the current ones before the ,90 ending is applied.
            for (int i = 0; i < 4; ++i) v << Price(prices[i] * factor * 0.96);
            for (int i = 0; i < 4; ++i) v << Price(prices[i] * factor * 1.05);
            v << q1 << q1 * 2 << q1 * 3 << q1 * 4 << p.stock << p.stock * 2 + 10 << p.package
              << QDateTime(today.addDays(-static_cast<int>(unit(rng) * 90)), QTime(9, 0))
              << (unit(rng) < 0.1 ? QVariant(QStringLiteral("NOVO")) : Null())
              << (imported ? QVariant(dollar) : QVariant(0.0))
              << (imported ? QVariant(Money(dollar * 1.04)) : QVariant(0.0)) << Money(p.cost * 1.05)
              << Money(p.cost * 1.18) << 12.0 << p.cat << p.cost << 0.0 << 3.0 << p.calcAuto
              << p.site;
            product(v);
        };
        // The factor of 1.0 leaves the prices as computed, so the calculation record below can
        // store the same six values. Quantities step by 6, 12, 18, 24 for every fifth code and by
        // 1, 2, 3, 4 for the others.
        row(p.code, "NR", 1.0, p.code % 5 == 0 ? 6 : 1);

        // Promotion-group rows for some products, and their promotion-table rows.
        if (p.code % 5 < 2) {
            static const std::pair<int, const char*> groups[] = {
                {5, "50"}, {6, "60"}, {7, "70"}, {8, "80"}, {9, "90"}};
            // The remainder picks the first group and the code modulo 3 the number of groups. Code
            // 1000010 starts at group 5 and gets three: 5000010, 6000010 and 7000010, with factors
            // 0.97, 0.94 and 0.91.
            const int first = p.code % 5;
            const int count = 1 + static_cast<int>(p.code % 3);
            for (int g = first; g < first + count && g < 5; ++g) {
                const auto [digit, tabela] = groups[g];
                // Replaces the leading digit by the group's. This holds as long as the part after
                // the first million stays below a million; larger catalogues would run into the
                // next group's codes.
                const int code = digit * 1000000 + (p.code - 1000000);
                const double factor = 1.0 - 0.03 * (g + 1);
                row(code, QString::fromLatin1(tabela), factor, 2);
                // Only even codes get promotion-table rows, so some group rows exist in produtos
                // alone.
                if (p.code % 2 == 0)
                    table({code, p.code, QString::number(digit) + QStringLiteral("0000"), "DORNAVA",
                           Price(prices[0] * factor), Price(prices[1] * factor),
                           Price(prices[2] * factor), Price(prices[3] * factor), 2, 4, 6, 8,
                           p.classe, p.name, p.filo, Null()});
            }
        }
        // The last calculation of about a third of the catalogue.
        if (p.code % 3 == 0) {
            const QDateTime when(today.addDays(-static_cast<int>(unit(rng) * 200)), QTime(10, 15));
            const QVariant dollarValue = imported ? QVariant(dollar) : QVariant(0.0);
            // Products that are not imported store zero dollar values and null dollar dates, with
            // the null typed as a date and time.
            const QVariant dollarDate =
                imported ? QVariant(when) : QVariant(QMetaType(QMetaType::QDateTime));
            // Codes with cst 60 record 0 for icm_entrada and 35 for substituicao; the others
            // record 12 and 0. The date with an empty QTime becomes midnight, three days before
            // the calculation.
            calculo({p.code,
                     "DORNAVA",
                     when,
                     when.time(),
                     users[p.code % users.size()],
                     QDateTime(when.date().addDays(-3), QTime()),
                     p.cost,
                     Money(p.cost * 0.98),
                     p.ipi,
                     2.0,
                     p.cst == "60" ? 0.0 : 12.0,
                     p.cst == "60" ? 35.0 : 0.0,
                     1.65,
                     7.6,
                     100,
                     18.0,
                     12.0,
                     Money(p.cost * 1.18),
                     25.0,
                     Money(p.cost * 1.02),
                     prices[0],
                     prices[1],
                     prices[2],
                     prices[3],
                     prices[4],
                     prices[5],
                     "SIM",
                     dollarValue,
                     dollarValue,
                     dollarValue,
                     dollarValue,
                     dollarDate,
                     dollarDate,
                     dollarDate,
                     dollarDate,
                     "S"});
            // Carries the same user and moment as the calculation row, so the two records agree.
            log({p.code, users[p.code % users.size()], when});
        }
        // The test for 12 comes before the test for 16, so a code divisible by both gets 15. Code
        // 1000008 gets flag1 = 1 and flag2 = 15, code 1000016 gets 1 and 12, and code 1000004 gets
        // zeros. The numbers 12 and 15 are those named in the restriction text written by
        // FillSupport.
        if (p.code % 4 == 0)
            flags({p.code, p.code % 8 == 0 ? 1 : 0,
                   p.code % 12 == 0   ? 15
                   : p.code % 16 == 0 ? 12
                                      : 0,
                   0, 0, 0, 0, QString(QChar('A' + p.code % 3))});
        if (p.code % 9 == 0)
            purchases(
                {p.code, "COMPRAR", Null(), Null(), QStringLiteral("Fornecedor avisa atraso")});
        if (p.code % 6 == 0) minimum({p.code, Price(prices[0] * 0.9), Price(prices[1] * 0.9)});
    }
    // Sends the incomplete last batch of each table, which would otherwise be lost, since Insert
    // does not flush when destroyed. The buffers fill at different speeds, so a row of one table
    // may reach the server before the produtos row it refers to.
    for (Insert* insert : {&product, &table, &calculo, &log, &flags, &purchases, &minimum})
        insert->Flush();
    db.Commit();

    // Sales history and goods entries, generated on the server: far faster than a round
    // trip per row. The server's rand() takes no seed, so the blocks draw from a generator
    // of their own (Park-Miller, state in s) seeded from the store's: the same seed gives
    // the same chain.
    const int products = static_cast<int>(catalogue.size());
    // Lies between 1 and 2147483646. The added 1 matters because a state of zero would stay zero
    // forever. The value is taken after the product loop, so a changed number of draws there also
    // changes the sales history.
    const qint64 seed = static_cast<qint64>(rng() % 2147483646u) + 1;
    // Advances s and reads it as a fraction in [0, 1) into r.
    const QString next =
        QStringLiteral("s = mod(s * 48271, 2147483647); r = (s - 1) / 2147483646e0;");
    // Expands each NEXT; into the two statements above. Text is taken by value because replace
    // changes it in place, and the expansion comes before arg fills in the numbers.
    auto block = [&](QString text) { return text.replace(QStringLiteral("NEXT;"), next); };
    // Creates orders numbered from 1, dated 0 to 399 days back, 4% of them transfers. Each has one
    // to four lines; payment type 1 gets 55% of the lines and types 2 to 4 share the rest. Price
    // and cost are read from the produtos row, so the lines match this store's prices. If the
    // product is not found, as with an empty catalogue, the select adds no line and raises no
    // error.
    db.Run(block(QStringLiteral(R"(
execute block as
  declare i integer = 0; declare j integer; declare n integer; declare ref integer;
  declare d date; declare tipo varchar(20); declare pagamento integer; declare q integer;
  declare s bigint = %3; declare r double precision;
begin
  while (i < %1) do begin
    i = i + 1;
    NEXT; d = current_date - cast(floor(r * 400) as integer);
    NEXT; tipo = iif(r < 0.04, 'TRANSFERENCIA', 'VENDA');
    insert into pedidos_mestre (pedido, data, tipo_pedido) values (:i, :d, :tipo);
    NEXT; n = 1 + cast(floor(r * 4) as integer);
    j = 0;
    while (j < n) do begin
      j = j + 1;
      NEXT; ref = 1000001 + cast(floor(r * %2) as integer);
      NEXT;
      if (r < 0.55) then pagamento = 1;
      else begin
        NEXT; pagamento = 2 + cast(floor(r * 3) as integer);
      end
      NEXT; q = 1 + cast(floor(r * 3) as integer);
      insert into pedidos_produtos (cod_pedido, codigo, codigo_referencia, tipo_pagamento,
                                    quantidade, valor_unitario, custo)
        select :i, p.codigo, p.codigo_referencia, :pagamento, :q, p.veldra1, p.custo_saida
          from produtos p where p.codigo = :ref;
    end
  end
end)"))
               .arg(options.ordersPerStore)
               .arg(products)
               .arg(seed));
    // Gives every second product one goods entry of 6 to 45 units within the last 200 days. The
    // two tables use different keys: entradas counts with k, while entradaresumo uses the product
    // code. Product 1000002 is entry 1 with invoice text 10001, and its summary row has id 1000002
    // with the same date and quantity.
    db.Run(block(QStringLiteral(R"(
execute block as
  declare i integer = 0; declare k integer = 0; declare d date; declare q integer;
  declare e integer; declare s bigint = %2; declare r double precision;
begin
  while (i < %1) do begin
    i = i + 1;
    if (mod(i, 2) = 0) then begin
      NEXT; d = current_date - cast(floor(r * 200) as integer);
      NEXT; q = 6 + cast(floor(r * 40) as integer);
      NEXT; e = cast(floor(r * 20) as integer);
      k = k + 1;
      insert into entradas (id, codpro, data, quant, obs, fornecedor, cod_fornecedor)
        values (:k, 1000000 + :i, :d, :q, 'LANCAMENTO NF ' || (10000 + :k), 'DISTRIBUIDORA ACME', 77);
      insert into entradaresumo (id, data, quantidade, estoque_anterior)
        values (1000000 + :i, :d, :q, :e);
    end
  end
end)"))
               .arg(products)
               .arg(seed + 1));
    db.Commit();
}

// The demo user reads and writes every table the workbench uses, as an ERP user would.
void GrantDemoUser(Db& db, const DemoChainOptions& options, bool support) {
    if (options.demoUser.isEmpty()) return;
    for (const TableSpec* table : erp::AllTables()) {
        // Compares addresses, so this relies on AllTables returning pointers to these same two
        // objects.
        const bool supportTable = table == &erp::Propriedade || table == &erp::VALORES_PADRAO;
        if (supportTable == support)
            db.Run(QStringLiteral("grant all on %1 to %2")
                       .arg(QString::fromLatin1(table->name), options.demoUser));
    }
    if (!support)
        db.Run(QStringLiteral("grant execute on procedure produtos_atualiza_quant to %1")
                   .arg(options.demoUser));
    // Firebird applies grants when the transaction commits; without this the destructor would roll
    // them back.
    db.Commit();
}

// Writes the permission lists and the standard prices. The demo user is in all four lists, while
// GERENTE.PRECOS is missing from the one for negative calculations.
void FillSupport(Db& db, const DemoChainOptions& options) {
    Insert property(db, "propriedade", {"id", "nome", "valor"});
    const QString users = options.demoUser + QStringLiteral(", GERENTE.PRECOS");
    property({1, "PERMISSAO_CALCULO", users});
    property({2, "PERMISSAO_CALCULO_50000", users});
    property({3, "PERMISSAO_CALCULO_NEGATIVO", options.demoUser});
    property({4, "PERMISSAO_CALCULO_PROMOCOES",
              QStringLiteral("Promocoes restritas: [12;15], ") + users});
    Insert point(db, "valores_padrao", {"valor"});
    // Prices end in ,90: every real below 100, then every five, ten and fifty reais.
    for (int v = 1; v < 100; ++v) point({v + 0.9});
    for (int v = 100; v < 500; v += 5) point({v + 4.9});
    for (int v = 500; v < 2000; v += 10) point({v + 9.9});
    for (int v = 2000; v < 10000; v += 50) point({v + 49.9});
    point({9.9});  // listed twice in the ERP: the workbench reads it once
    property.Flush();
    point.Flush();
    db.Commit();
}

}  // namespace

// Starts a fresh generator and calls MakeCatalogue first, just as GenerateDemoChain does, so equal
// count and seed give exactly the products stored in the databases. The fields are filled by
// position, and swapping two of the same type would still compile.
std::vector<DemoProduct> DemoCatalogue(int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<DemoProduct> out;
    for (const Product& p : MakeCatalogue(count, rng))
        out.push_back({p.code, p.name, p.maker, p.classe, p.filo, p.cst, p.classeId, p.origin,
                       p.cost, p.ipi});
    return out;
}

// Handles one database at a time; each Db closes at the end of its scope, before the next opens.
// Stores finished before a failure keep their committed data.
void GenerateDemoChain(const QHash<QString, QString>& paths, const DemoChainOptions& options) {
    std::mt19937 rng(options.seed);
    const std::vector<Product> catalogue = MakeCatalogue(options.products, rng);
    int index = 0;
    for (const StoreInfo& store : kStores) {
        const QString key = QString::fromLatin1(store.configKey);
        // Counted before the filter below, so a store keeps its price factor and seed whether it
        // is filled alone or with the whole chain.
        ++index;
        if (!options.stores.isEmpty() && !options.stores.contains(key)) continue;
        if (options.progress) options.progress(QString::fromLatin1(store.name));
        Db db(paths.value(key), options, QStringLiteral("demo-") + key);
        // Each store has its own generator, so the draws made for one store do not affect another.
        std::mt19937 storeRng(options.seed + index);
        FillStore(db, catalogue, index, options, storeRng);
        GrantDemoUser(db, options, false);
    }
    if (options.stores.isEmpty() || options.stores.contains(QStringLiteral("SUPORTE"))) {
        if (options.progress) options.progress(QStringLiteral("SUPORTE"));
        Db db(paths.value(QStringLiteral("SUPORTE")), options, QStringLiteral("demo-SUPORTE"));
        FillSupport(db, options);
        GrantDemoUser(db, options, true);
    }
}

}  // namespace quiravo
