/* An index for the workbench's clean-up of the promotion price table: every save ends
   with "delete from Tabela where promocao in (...)", which without it reads the whole
   table (a full scan that grows with the catalogue). The workbench never changes the
   ERP's schema by itself; an administrator applies this once to each store database:

     isql-fb -user SYSDBA -password ... server:/path/store.fdb -i db/tabela_promocao_index.sql

   The workbench writes a line into KWTError.log at activation while the index is missing. */
create index tabela_promocao on tabela (promocao);
commit;
