object MainForm: TMainForm
  Left = 192
  Caption = 'Games & Players'
  Hint = [fsBold]
  inherited Panel1: TPanel
    Width = 100
  end
  object Grid: TDBGrid
    Columns = <
      item
        FieldName = 'White'
        Title.Caption = 'White player'
      end
      item
        FieldName = 'Black'
      end>
    Tag = 3
  end
  object List: TListBox
    Items.Strings = (
      'one'
      'two words'
      'three')
    Empty = ()
    Blob = {
      0A0B0C
      0D0E0F}
  end
  object : TLabel
  end
end
