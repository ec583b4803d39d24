#include "batch/ListExport.h"

#include <dlfcn.h>
#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cmath>

#include "core/AppError.h"

namespace quiravo {
namespace {

// libxlsxwriter is loaded when the first export runs, by its soname: a host without it
// still opens the window, and the export says which library is missing. It zips through
// the system's minizip, the same one the workbook readers use; no other zip library that
// exports minizip's names (QuaZip does) may share the process.
struct XlsxWriter {
    decltype(&workbook_new) workbookNew = nullptr;
    decltype(&workbook_add_worksheet) addWorksheet = nullptr;
    decltype(&workbook_add_format) addFormat = nullptr;
    decltype(&format_set_num_format) setNumFormat = nullptr;
    decltype(&worksheet_write_string) writeString = nullptr;
    decltype(&worksheet_write_number) writeNumber = nullptr;
    decltype(&workbook_close) close = nullptr;
    decltype(&lxw_strerror) strerror = nullptr;
    QString error;

    XlsxWriter() {
        void* library = dlopen(QUIRAVO_XLSXWRITER_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            error = QStringLiteral("a biblioteca de planilhas (%1) não pôde ser carregada: %2")
                        .arg(QLatin1String(QUIRAVO_XLSXWRITER_SONAME),
                             QString::fromLocal8Bit(dlerror()));
            return;
        }
        auto bind = [&](auto& function, const char* name) {
            function =
                reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            if (!function && error.isEmpty())
                error = QStringLiteral("a biblioteca de planilhas não tem a função %1")
                            .arg(QLatin1String(name));
        };
        bind(workbookNew, "workbook_new");
        bind(addWorksheet, "workbook_add_worksheet");
        bind(addFormat, "workbook_add_format");
        bind(setNumFormat, "format_set_num_format");
        bind(writeString, "worksheet_write_string");
        bind(writeNumber, "worksheet_write_number");
        bind(close, "workbook_close");
        bind(strerror, "lxw_strerror");
    }
};

const XlsxWriter& Writer() {
    static const XlsxWriter writer;
    return writer;
}

}  // namespace

QString SpreadsheetFileName(const QString& chosen) {
    const QString suffix = QFileInfo(chosen).suffix();
    if (suffix.isEmpty()) return chosen + QStringLiteral(".xlsx");
    if (suffix.compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
        return chosen + QLatin1Char('x');
    return chosen;
}

void ExportList(const BatchList& list, const std::array<bool, kFieldCount>& shown,
                const QString& path) {
    const XlsxWriter& xlsx = Writer();
    if (!xlsx.error.isEmpty()) throw AppError(xlsx.error);
    const QFileInfo target(path);
    if (!target.absoluteDir().exists())
        throw AppError(QStringLiteral("a pasta %1 não existe")
                           .arg(QDir::toNativeSeparators(target.absolutePath())));
    // A name of our own beside the target; the workbook replaces it when complete.
    QTemporaryFile temporary(target.absoluteDir().filePath(QStringLiteral(".quiravo-XXXXXX.xlsx")));
    if (!temporary.open()) throw AppError(temporary.errorString());
    const QString temporaryPath = temporary.fileName();
    temporary.close();
    const QByteArray nativePath = QFile::encodeName(temporaryPath);

    lxw_workbook* workbook = xlsx.workbookNew(nativePath.constData());
    if (!workbook) throw AppError(QStringLiteral("não foi possível criar a planilha"));
    lxw_worksheet* sheet = xlsx.addWorksheet(workbook, "Planilha1");
    lxw_format* twoDecimals = xlsx.addFormat(workbook);
    xlsx.setNumFormat(twoDecimals, "0.00");

    lxw_error error = LXW_NO_ERROR;
    auto check = [&](lxw_error result) {
        if (result != LXW_NO_ERROR && error == LXW_NO_ERROR) error = result;
    };
    // Each field has its own column, hidden or not (field i in column i + 1, counted from
    // 0 here): a sheet keeps its layout whatever the list hides.
    for (int field = 0; field < kFieldCount; ++field) {
        if (!shown[field]) continue;
        check(xlsx.writeString(sheet, 0, static_cast<lxw_col_t>(field),
                               FieldOf(field).Label().toUtf8().constData(), nullptr));
    }
    lxw_row_t row = 1;
    for (int item : list.VisibleRows()) {
        for (int field = 0; field < kFieldCount; ++field) {
            if (!shown[field]) continue;
            const auto column = static_cast<lxw_col_t>(field);
            const QVariant& value = list.Value(item, field);
            const ListField& f = FieldOf(field);
            if (value.isNull()) continue;
            if (f.type == FieldType::String) {
                check(xlsx.writeString(sheet, row, column, value.toString().toUtf8().constData(),
                                       nullptr));
            } else {
                // A value that is no number would be written as the text "NAN".
                const double number = value.toDouble();
                if (std::isfinite(number))
                    check(xlsx.writeNumber(sheet, row, column, number,
                                           f.twoDecimals ? twoDecimals : nullptr));
            }
        }
        ++row;
    }
    // The workbook is written to disk only here.
    const lxw_error closed = xlsx.close(workbook);
    if (error == LXW_NO_ERROR) error = closed;
    if (error != LXW_NO_ERROR) {
        QFile::remove(temporaryPath);
        throw AppError(QString::fromUtf8(xlsx.strerror(error)));
    }
    if (QFile::exists(path) && !QFile::remove(path)) {
        QFile::remove(temporaryPath);
        throw AppError(
            QStringLiteral("o arquivo %1 não pode ser substituído (está aberto em outro programa?)")
                .arg(QDir::toNativeSeparators(path)));
    }
    if (!QFile::rename(temporaryPath, path)) {
        QFile::remove(temporaryPath);
        throw AppError(
            QStringLiteral("não foi possível gravar %1").arg(QDir::toNativeSeparators(path)));
    }
    QFile::setPermissions(
        path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

}  // namespace quiravo
