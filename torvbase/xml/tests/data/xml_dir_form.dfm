object DataModule1: TDataModule
  Left = 10
  object Players: TTable
    TableName = 'players.db'
    object PlayersName: TStringField
      FieldName = 'Name'
      Size = 30
    end
  end
  object Games: TTable
    TableName = 'games.db'
    object GamesIdGame: TAutoIncField
      FieldName = 'IdGame'
    end
    object GamesWhite: TStringField
      FieldKind = fkData
      FieldName = 'White'
      Size = 40
    end
    object GamesLookup: TStringField
      FieldKind = fkLookup
      FieldName = 'Lookup'
    end
    object GamesPrice: TBCDField
      FieldName = 'Price'
    end
    object GamesX: TF
      FieldName = 'Short'
    end
  end
  object Other: TTable
    object OtherField: TIntegerField
      FieldName = 'NotMine'
    end
  end
end
